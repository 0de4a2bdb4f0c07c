"""The data file through the real window: where it lives, what is written, what comes back."""
import json
import os
import re
import signal
import unittest

import welm_driver
from welm_driver import WelmWindow, wait_for

# Sent in the page's key order; the file and the answer list the keys sorted.
DOCUMENT = {
    "settings": {"name": "Jana Beispiel", "home": "Bielefeld", "goal": 6},
    "leads": {
        "node/2": {"name": "Café Süß", "note": "Sagte: \"später\"\nZweite Zeile", "score": 65, "reasons": []},
        "node/1": {"name": "Tischlerei Holz", "status": "neu", "price": "", "created": 1767225600000},
    },
    "searches": [{"place": "Bielefeld", "radius": 2000, "cats": ["handwerk"], "total": 2, "chances": 1}],
}

EXPECTED_BYTES = """{
  "leads": {
    "node/1": {
      "created": 1767225600000,
      "name": "Tischlerei Holz",
      "price": "",
      "status": "neu"
    },
    "node/2": {
      "name": "Café Süß",
      "note": "Sagte: \\"später\\"\\nZweite Zeile",
      "reasons": [],
      "score": 65
    }
  },
  "searches": [
    {
      "cats": [
        "handwerk"
      ],
      "chances": 1,
      "place": "Bielefeld",
      "radius": 2000,
      "total": 2
    }
  ],
  "settings": {
    "goal": 6,
    "home": "Bielefeld",
    "name": "Jana Beispiel"
  }
}""".encode()


def key_order(value):
    """Every object's keys in the order they arrived, at every level."""
    if isinstance(value, dict):
        return [list(value.keys())] + [k for v in value.values() for k in key_order(v)]
    if isinstance(value, list):
        return [k for v in value for k in key_order(v)]
    return []


class DataFileTest(unittest.TestCase):
    def setUp(self):
        self.window = WelmWindow()
        self.addCleanup(self.window.close)

    def test_round_trip_through_the_window(self):
        window = self.window
        expected_path = window.data_file_path
        self.assertEqual(window.invoke("data_file"), {"ok": expected_path})
        self.assertEqual(window.invoke("load_state"), {"ok": {}})
        self.assertFalse(os.path.exists(expected_path), "nothing is written before the first save")

        self.assertEqual(window.invoke("save_state", {"data": DOCUMENT}), {"ok": None})
        with open(expected_path, "rb") as f:
            self.assertEqual(f.read(), EXPECTED_BYTES)
        self.assertFalse(os.path.exists(expected_path + ".bak"))

        loaded = window.invoke("load_state")["ok"]
        self.assertEqual(loaded, DOCUMENT)
        for keys in key_order(loaded):
            self.assertEqual(keys, sorted(keys))
        self.assertEqual(list(loaded), ["leads", "searches", "settings"])
        self.assertEqual(window.invoke("data_file"), {"ok": expected_path})

        # The second save keeps the first document as the backup.
        self.assertEqual(window.invoke("save_state", {"data": {}}), {"ok": None})
        with open(expected_path, "rb") as f:
            self.assertEqual(f.read(), b"{}")
        with open(expected_path + ".bak", "rb") as f:
            self.assertEqual(f.read(), EXPECTED_BYTES)

    def test_a_document_that_is_no_object_is_refused_and_nothing_is_created(self):
        for data in ([1, 2], "text", 3, None):
            with self.subTest(data=data):
                self.assertEqual(self.window.invoke("save_state", {"data": data}),
                                 {"err": "Ungültige Daten – nichts gespeichert."})
        for leftover in ("", ".tmp", ".bak"):
            self.assertFalse(os.path.exists(self.window.data_file_path + leftover))

    def test_a_broken_data_file_falls_back_to_the_backup_and_is_set_aside(self):
        path = self.window.data_file_path
        os.makedirs(os.path.dirname(path), exist_ok=True)
        broken = b'{"leads": {"node/1": {"name": "Ha'
        with open(path, "wb") as f:
            f.write(broken)
        with open(path + ".bak", "wb") as f:
            f.write(json.dumps({"leads": {}, "settings": {"name": "Aus der Sicherung"}}).encode())
        answer = self.window.invoke("load_state")["ok"]
        set_aside = answer.pop("setAside")
        self.assertEqual(answer, {"leads": {}, "settings": {"name": "Aus der Sicherung"}})
        self.assertEqual(len(set_aside), 1)
        self.assertRegex(set_aside[0], "^" + re.escape(path) + r"\.broken-\d+$")
        with open(set_aside[0], "rb") as f:
            self.assertEqual(f.read(), broken)
        self.assertFalse(os.path.exists(path))
        # Nothing more is set aside once the broken file is out of the way.
        self.assertEqual(self.window.invoke("load_state"),
                         {"ok": {"leads": {}, "settings": {"name": "Aus der Sicherung"}}})

    def test_a_lone_surrogate_in_the_pages_text_is_stored_as_a_replacement_character(self):
        # Built in the page: a JavaScript string may hold half of a surrogate pair.
        answers = json.loads(self.window.async_script(
            "const done = arguments[0]; const invoke = window.__SHELL__.core.invoke;"
            "const note = 'x' + String.fromCharCode(0xD800) + 'y';"
            "const results = [];"
            "const record = (p) => p.then((ok) => results.push({ok}), (err) => results.push({err}));"
            "record(invoke('save_state', { data: { leads: { a: { note } } } }))"
            ".then(() => record(invoke('save_state', { data: { leads: { a: { note, n: 2 } } } })))"
            ".then(() => done(JSON.stringify(results)));"))
        self.assertEqual(answers, [{"ok": None}, {"ok": None}])
        with open(self.window.data_file_path, "rb") as f:
            self.assertEqual(json.loads(f.read()), {"leads": {"a": {"note": "x\ufffdy", "n": 2}}})

    def test_saves_sent_together_are_answered_in_order_and_a_load_sees_the_last(self):
        # Twelve saves of about 1 MB each, sent without waiting, then a load.
        order = json.loads(self.window.async_script(
            "const done = arguments[0]; const invoke = window.__SHELL__.core.invoke;"
            "const order = []; const pad = 'x'.repeat(1000000); const calls = [];"
            "for (let n = 0; n < 12; n += 1) {"
            "  calls.push(invoke('save_state', { data: { n, pad } }).then((ok) => order.push([n, ok]),"
            "    (err) => order.push([n, err])));"
            "}"
            "calls.push(invoke('load_state').then((doc) => order.push(['load', doc.n])));"
            "Promise.all(calls).then(() => done(JSON.stringify(order)));"))
        self.assertEqual(order, [[n, None] for n in range(12)] + [["load", 11]])
        with open(self.window.data_file_path, "rb") as f:
            self.assertEqual(json.loads(f.read())["n"], 11)


    def test_long_saves_go_in_parts_without_holding_up_other_commands(self):
        # Documents of some megabytes leave the page in parts. Characters of two halves
        # (emoji) sit across every possible cut, in a document sent whole and in one the page
        # wrote in pieces. A command sent after the first save is answered before it; the
        # saves and the load after them keep their order.
        answers = json.loads(self.window.async_script(r"""
            const done = arguments[0];
            const { invoke, jsonText } = window.__SHELL__.core;
            const order = [];
            const record = (name, p) => p.then((ok) => order.push([name, ok]), (err) => order.push([name, 'err: ' + err]));
            const emoji = '\u{1F600}'.repeat(300000);
            const first = { leads: { a: { note: emoji } }, n: 1 };
            const second = { leads: { a: { note: 'x' + emoji } }, n: 2 };
            const pieces = JSON.stringify({ data: second }).match(/[^]{1,1000}/gu);
            const calls = [
              record('first', invoke('save_state', { data: first })),
              record('platform', invoke('platform').then(() => null)),
              record('second', invoke('save_state', jsonText(pieces))),
              invoke('load_state').then((doc) => order.push(['load', doc.n, doc.leads.a.note === second.leads.a.note])),
            ];
            Promise.all(calls).then(() => done(JSON.stringify(order)));
        """))
        self.assertEqual(answers, [["platform", None], ["first", None], ["second", None], ["load", 2, True]])
        with open(self.window.data_file_path, encoding="utf-8") as f:
            self.assertEqual(json.load(f)["leads"]["a"]["note"], "x" + "\U0001F600" * 300000)
        with open(self.window.data_file_path + ".bak", encoding="utf-8") as f:
            self.assertEqual(json.load(f)["leads"]["a"]["note"], "\U0001F600" * 300000)

    def test_parts_out_of_order_or_from_nowhere_are_refused(self):
        answers = json.loads(self.window.async_script("""
            const done = arguments[0];
            const channel = window.webkit.messageHandlers.welm;
            const sent = [[7, 1, true, '}'], [8, 0, false, '{"kind":"invoke",'], [8, 2, true, '"cmd":"platform"}'],
                          [9, 0, 'yes', '{}'], [-1, 0, true, '{}'], [9.5, 0, true, '{}'], [9], 'not json'];
            Promise.all(sent.map((m) => channel.postMessage(m).then((r) => JSON.parse(r))))
              .then((replies) => done(JSON.stringify(replies)));
        """))
        refused = {"err": "Ungültige Nachricht"}
        self.assertEqual(answers, [refused, {"ok": None}] + [refused] * 6)


class LinkedDataFolderTest(unittest.TestCase):
    def test_a_data_folder_linking_to_a_folder_not_made_yet_is_made_by_the_first_save(self):
        home = welm_driver.scratch_dir("welm-home-")
        share = os.path.join(home, ".local/share")
        os.makedirs(share)
        target = os.path.join(home, "synced", "welm-data")  # neither folder made yet
        os.symlink(target, os.path.join(share, "de.pemko.welm"))
        window = WelmWindow(home=home)
        self.addCleanup(window.close)
        self.assertEqual(window.invoke("load_state"), {"ok": {}})

        self.assertEqual(window.invoke("save_state", {"data": DOCUMENT}), {"ok": None})
        with open(os.path.join(target, "welm.json"), "rb") as f:
            self.assertEqual(f.read(), EXPECTED_BYTES)
        self.assertTrue(os.path.islink(os.path.join(share, "de.pemko.welm")))
        self.assertEqual(window.invoke("load_state"), {"ok": DOCUMENT})
        self.assertEqual(window.invoke("data_file"), {"ok": window.data_file_path})


class KilledDuringSavesTest(unittest.TestCase):
    def test_a_kill_while_the_writer_works_leaves_a_readable_file_and_no_litter(self):
        window = WelmWindow()
        home, path = window.home, window.data_file_path
        try:
            self.assertEqual(window.invoke("save_state", {"data": {"n": -1}}), {"ok": None})
            # Large saves queued up, and the program killed while it works through them.
            window.script(
                "const pad = 'x'.repeat(3000000);"
                "for (let n = 0; n < 8; n += 1) window.__SHELL__.core.invoke('save_state', { data: { n, pad } });")
            # The first of them has reached the disk once the backup appears; looked for often,
            # so that the kill comes while the later ones are still being written.
            wait_for(lambda: os.path.exists(path + ".bak"), "the first of the large saves to reach the disk",
                     interval=0.01)
        finally:
            os.killpg(window.driver.pid, signal.SIGKILL)
            window.session = None
            window.close()

        window = WelmWindow(home=home)
        self.addCleanup(window.close)
        stored = window.invoke("load_state")["ok"]
        self.assertIn(stored["n"], range(-1, 8))
        self.assertNotIn("setAside", stored)
        self.assertEqual(window.invoke("save_state", {"data": {}}), {"ok": None})
        self.assertEqual(sorted(os.listdir(os.path.dirname(path))), ["welm.json", "welm.json.bak"])


if __name__ == "__main__":
    unittest.main()
