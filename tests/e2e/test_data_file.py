"""The data file through the real window: where it lives, what is written, what comes back."""
import json
import os
import unittest

from welm_driver import WelmWindow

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

    def test_a_broken_data_file_falls_back_to_the_backup(self):
        path = self.window.data_file_path
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b'{"leads": {"node/1": {"name": "Ha')
        with open(path + ".bak", "wb") as f:
            f.write(json.dumps({"leads": {}, "settings": {"name": "Aus der Sicherung"}}).encode())
        self.assertEqual(self.window.invoke("load_state"),
                         {"ok": {"leads": {}, "settings": {"name": "Aus der Sicherung"}}})


if __name__ == "__main__":
    unittest.main()
