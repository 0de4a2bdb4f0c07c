"""The page with the keyboard alone, in the real window: browsing a selection's options changes nothing,
the focus stays where the user works when the control that had it goes, and the focus can be seen."""
import datetime
import json
import os
import threading
import unittest

from fake_services import FakeServer, Reply, json_reply, node, overpass_elements, photon_place
from test_update import signature_with_key_id, trusted_key_id
from welm_driver import KEY_DOWN, KEY_ENTER, KEY_ESCAPE, KEY_TAB, KEY_UP, WelmWindow, scratch_dir, wait_for

TODAY = datetime.date.today()
YESTERDAY = (TODAY - datetime.timedelta(days=1)).isoformat()

# Where the focus is: the row's id and the control (its data attributes), the id of a control
# outside the rows, a heading's text, or "body".
FOCUSED = """
const a = document.activeElement;
if (!a || a === document.body) return 'body';
const data = a.getAttributeNames().filter((n) => n.startsWith('data-') && n !== 'data-armed')
  .map((n) => (a.getAttribute(n) ? `[${n}=${a.getAttribute(n)}]` : `[${n}]`)).join('');
if (a.localName === 'h1') return `h1 ${a.textContent}`;
const row = a.closest('[data-id], [data-rid]');
const name = a.id ? `#${a.id}` : `${a.localName}${data}`;
return row ? `${row.dataset.id || row.dataset.rid} ${name}` : name;
"""


# Whether the focused element lies wholly within the window (a control scrolled flush with its edge may
# stand out by a fraction of a pixel).
IN_SIGHT = """
const box = document.activeElement.getBoundingClientRect();
return box.height > 0 && box.top > -1 && box.bottom < window.innerHeight + 1;
"""


def lead(status, follow="", **fields):
    record = {"name": "", "type": "Tischlerei", "address": "Hauptstraße 1, 33602 Bielefeld", "status": status,
              "follow": follow, "score": 50, "reasons": [], "note": "", "email": "", "mailOk": False,
              "price": "", "care": "", "wonAt": "", "lat": 52.02, "lon": 8.53}
    record.update(fields)
    return record


def window_with(leads, env=None):
    home = scratch_dir("welm-home-")
    path = os.path.join(home, ".local/share/de.pemko.welm/welm.json")
    os.makedirs(os.path.dirname(path))
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"leads": {key: {"id": key, **record} for key, record in leads.items()}}, f)
    window = WelmWindow(home=home, env=env)
    window.wait_until("return document.documentElement.dataset.platform !== undefined")
    return window


def stored_leads(window):
    try:
        with open(window.data_file_path, encoding="utf-8") as f:
            return json.load(f)["leads"]
    except (OSError, ValueError, KeyError):
        return {}


class FocusChecks:
    """Where the focus is, for the tests of both classes below."""

    def focus(self, window, css):
        window.script("document.querySelector(arguments[0]).focus();", css)

    def focused(self, window):
        return window.script(FOCUSED)

    def wait_for_focus(self, window, expected):
        try:
            wait_for(lambda: self.focused(window) == expected, f"the focus on {expected}", timeout=5)
        except AssertionError:
            self.assertEqual(self.focused(window), expected)

    def press(self, window, css, *keys):
        self.focus(window, css)
        window.keys(*keys)

    def assert_focus_in_sight(self, window, expected, what=""):
        """The focus is on `expected` (never the page), and the user can see it."""
        self.wait_for_focus(window, expected)
        self.assertTrue(window.script(IN_SIGHT), f"{what}: {expected} lies outside the window")

    def assert_focus_after(self, window, expected, then_tab):
        """The focus is on `expected`, and the next Tab goes on from there (to a control starting with `then_tab`)."""
        self.wait_for_focus(window, expected)
        window.keys(KEY_TAB)
        self.assertTrue(self.focused(window).startswith(then_tab), f"after Tab from {expected}: {self.focused(window)}")


class KeyboardTest(FocusChecks, unittest.TestCase):
    def open(self, leads, env=None):
        window = window_with(leads, env)
        self.addCleanup(window.close)
        return window

    def open_search(self, *elements):
        """A window without leads whose searches for "Bielefeld" find `elements`; the place is typed in."""
        photon = FakeServer({"/api/": json_reply(photon_place(8.5325, 52.0302, city="Bielefeld"))})
        overpass = FakeServer({"/api/interpreter": json_reply(overpass_elements(*elements))})
        for server in (photon, overpass):
            self.addCleanup(server.close)
        window = self.open({}, env={"WELM_PHOTON_ORIGIN": photon.origin, "WELM_OVERPASS_ORIGINS": overpass.origin})
        window.type_text("#place", "Bielefeld")
        return window, overpass

    def test_browsing_a_selections_options_applies_nothing(self):
        window = self.open({
            "b1": lead("brief", "2099-01-10", name="Brief Eins"),
            "b2": lead("neu", name="Neu Zwei"),
            "k1": lead("kunde", name="Kunde Drei", wonAt="2020-01-15"),
            "m1": lead("brief", "2099-01-11", name="Mail Vier", email="info@vier.de", mailOk=True),
        })
        window.click('.side nav [data-view="leads"]')
        status = '[data-id="b1"] [data-f="status"]'
        self.press(window, status, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP, KEY_TAB)
        self.assertEqual(window.script("return document.querySelector(arguments[0]).value", status), "brief")
        self.assertEqual(window.script("return document.querySelector('[data-id=\"b1\"] [data-f=\"follow\"]').value"),
                         "2099-01-10", "the follow-up day stays")

        # "Status setzen …" on two ticked leads: arrow and letter keys browse, Escape puts the prompt back.
        window.click('[data-id="b1"] [data-sel]')
        window.click('[data-id="b2"] [data-sel]')
        self.press(window, "#bulk-status", KEY_DOWN, "k", KEY_ESCAPE)
        self.assertEqual(window.script("return document.querySelector('#bulk-status').value"), "")
        self.assertEqual(window.script("return ['b1', 'b2'].map((id) => document.querySelector("
                                       "`[data-id=\"${id}\"] [data-f=\"status\"]`).value)"), ["brief", "neu"])

        # A pick with the pointer applies at once.
        window.click('[data-id="b2"] [data-f="status"] option[value="geprueft"]')
        window.wait_until("return document.querySelector('[data-id=\"b2\"] .next').textContent"
                          ".endsWith('Brief schicken oder vorbeigehen')")

        # A customer's status browsed away and back keeps the day of the sale.
        window.click('[data-filter="kunde"]')
        self.press(window, '[data-id="k1"] [data-f="status"]', KEY_DOWN, KEY_UP, KEY_TAB)

        # "Art der Mail" keeps what the user wrote.
        window.click('[data-filter="brief"]')
        window.click('[data-id="m1"] [data-mail]')
        window.type_text("#mail-subject", "Mein Betreff")
        self.press(window, "#mail-kind", KEY_DOWN, KEY_DOWN)
        self.assertEqual(window.script("return document.querySelector('#mail-subject').value"), "Mein Betreff")

        # A deliberate choice applies once: Enter on the kind writes its draft.
        window.keys(KEY_ENTER)
        self.assertEqual(window.script("return document.querySelector('#mail-subject').value"),
                         "Kurze Nachfrage zu Ihrer neuen Website")
        # A note saves the whole document: what was browsed before is in it as it was.
        window.click("#letter-back")
        window.type_text('[data-id="m1"] [data-f="note"]', "ruft zurück")
        window.keys(KEY_TAB)
        wait_for(lambda: stored_leads(window).get("m1", {}).get("note") == "ruft zurück", "the note to be stored")
        stored = stored_leads(window)
        self.assertEqual((stored["b1"]["status"], stored["b1"]["follow"]), ("brief", "2099-01-10"))
        self.assertEqual(stored["b2"]["status"], "geprueft")
        self.assertEqual((stored["k1"]["status"], stored["k1"]["wonAt"]), ("kunde", "2020-01-15"))

    def test_the_focus_stays_in_the_today_list(self):
        window = self.open({
            "d1": lead("brief", YESTERDAY, name="Fällig Eins", score=90),
            "d2": lead("angebot", YESTERDAY, name="Fällig Zwei", score=80),
            "d3": lead("angebot", YESTERDAY, name="Fällig Drei", score=70),
        })
        window.wait_until("return document.querySelectorAll('#due-list [data-id]').length === 3")
        self.press(window, '[data-id="d1"] [data-later]', KEY_ENTER)
        self.assert_focus_after(window, "d2 button[data-later]", "d2 ")
        # "Kunde gewonnen" in the last row: the row before takes the focus.
        self.press(window, '[data-id="d3"] [data-move="kunde"]', KEY_ENTER)
        self.assert_focus_after(window, "d2 button[data-move=kunde]", "d2 ")
        # Nothing left to do today: the view's heading, and Tab goes on inside the view.
        self.press(window, '[data-id="d2"] [data-move="kunde"]', KEY_ENTER)
        self.wait_for_focus(window, "h1 Heute")
        window.keys(KEY_TAB)
        self.assertTrue(window.script("return document.querySelector('#view-today').contains(document.activeElement)"))

    def test_the_focus_stays_in_the_lead_list_and_returns_from_the_letter(self):
        window = self.open({f"r{n}": lead("besucht", f"2099-01-0{n}", name=f"Besucht {n}") for n in (1, 2, 3)})
        window.click('.side nav [data-view="leads"]')
        self.press(window, '[data-filter="besucht"]', KEY_ENTER)
        self.assert_focus_after(window, "button[data-filter=besucht]", "button[data-filter=angebot]")

        self.press(window, '[data-id="r1"] [data-letter]', KEY_ENTER)
        self.assert_focus_after(window, "h1 Brief an Besucht 1", "#letter-back")
        window.keys(KEY_ENTER)
        self.assert_focus_after(window, "r1 button[data-letter]", "r1 ")
        self.press(window, '[data-id="r1"] [data-letter]', KEY_ENTER)
        self.press(window, "#sent-btn", KEY_ENTER)
        self.assert_focus_after(window, "r1 button[data-letter]", "r1 ")

        self.press(window, '[data-id="r1"] [data-remove]', KEY_ENTER, KEY_ENTER)
        self.assert_focus_after(window, "r2 button[data-remove]", "r3 ")
        # A status that takes the last row out of the filter: the row before takes the focus.
        self.press(window, '[data-id="r3"] [data-f="status"]', KEY_DOWN, KEY_ENTER)
        self.assert_focus_after(window, "r2 select[data-f=status]", "r2 input[data-f=follow]")
        self.press(window, '[data-id="r2"] [data-f="status"]', KEY_DOWN, KEY_ENTER)
        self.wait_for_focus(window, "h1 Leads")

    def test_the_focus_stays_in_the_lead_view_when_the_selection_goes(self):
        pdf = os.path.join(scratch_dir("welm-print-"), "briefe.pdf")
        window = self.open({f"r{n}": lead("neu", name=f"Neu {n}") for n in (1, 2)}, env={"WELM_PRINT_TO_PDF": pdf})
        window.click('.side nav [data-view="leads"]')
        for rid in ("r1", "r2"):
            window.click(f'[data-id="{rid}"] [data-sel]')
        self.press(window, "#sel-clear", KEY_ENTER)
        self.assert_focus_after(window, "h1 Leads", "#lead-q")

        for rid in ("r1", "r2"):
            window.click(f'[data-id="{rid}"] [data-sel]')
        self.press(window, "#print-many", KEY_ENTER)
        # Keys sent while the window prints may be lost: the letters are printed first.
        wait_for(lambda: os.path.exists(pdf), "the letters to be printed")
        self.press(window, "#mark-sent", KEY_ENTER)
        self.assert_focus_after(window, "h1 Leads", "#lead-q")

    def test_kept_results_keep_the_focus(self):
        window, _ = self.open_search(
            node(201, 52.0310, 8.5330, name="Tischlerei Eins", craft="carpenter"),
            node(202, 52.0320, 8.5300, name="Tischlerei Zwei", craft="carpenter"))
        window.click("#search-btn")
        window.wait_until("return document.querySelectorAll('#result-list [data-save]').length === 2")
        first = window.script("return document.querySelector('#result-list [data-rid]').dataset.rid")
        self.press(window, f'[data-rid="{first}"] [data-save]', KEY_ENTER)
        self.wait_for_focus(window, f"{first} button[data-open]")
        window.keys(KEY_TAB)
        self.assertNotEqual(self.focused(window).split(" ")[0], first)
        self.assertTrue(window.script("return document.querySelector('#result-list').contains(document.activeElement)"))

    def test_a_status_left_with_tab_hands_the_focus_to_the_row_drawn_anew(self):
        # Both "brief"; a status chosen with the arrow keys is applied as the selection is left.
        cases = [
            ("the row stays listed", "aktiv", "a", "a input[data-f=follow]"),
            ("the row leaves the filter", "brief", "a", "b input[data-f=follow]"),
            ("the last row leaves the filter", "brief", "b", "a input[data-f=follow]"),
        ]
        for what, filter_key, row, expected in cases:
            with self.subTest(what):
                window = self.open({"a": lead("brief", "2099-01-10", name="Brief A"),
                                    "b": lead("brief", "2099-01-11", name="Brief B")})
                window.click('.side nav [data-view="leads"]')
                window.click(f'[data-filter="{filter_key}"]')
                self.press(window, f'[data-id="{row}"] [data-f="status"]', KEY_DOWN, KEY_TAB)
                self.assert_focus_in_sight(window, expected, what)
                wait_for(lambda: stored_leads(window).get(row, {}).get("status") == "besucht", "the status to be stored")
                # The next Tab goes on in that row, not at the top of the side bar.
                self.assert_focus_after(window, expected, expected.split(" ")[0] + " ")

    def test_locked_search_buttons_hand_the_focus_on(self):
        window, overpass = self.open_search(
            node(301, 52.0310, 8.5330, name="Tischlerei Eins", craft="carpenter"),
            node(302, 52.0320, 8.5300, name="Tischlerei Zwei", craft="carpenter"))
        window.keys(KEY_ENTER)
        window.wait_until("return document.querySelector('#save-top').textContent === 'Top 2 merken'")
        first = window.script("return document.querySelector('#result-list [data-rid]').dataset.rid")
        self.press(window, "#save-top", KEY_ENTER)
        window.wait_until("return document.querySelector('#save-top').disabled")
        self.assertEqual(window.text("#save-top"), "Alle großen Chancen gemerkt")
        self.assert_focus_in_sight(window, f"{first} a[data-ext]", "after the last candidates were kept")

        # The same search again from its button: the locked button's focus waits on the heading and comes back.
        searches = len(overpass.requests_to("/api/interpreter"))
        self.press(window, "#search-btn", KEY_ENTER)
        wait_for(lambda: len(overpass.requests_to("/api/interpreter")) > searches, "the second search")
        window.wait_until("return !document.querySelector('#search-btn').disabled")
        self.assert_focus_in_sight(window, "#search-btn", "once the search has answered")

    def test_back_from_a_letter_the_control_that_opened_it_is_in_sight(self):
        # Rows of about 300 px: the one that opened the letter is drawn, but below the window's edge (880 px)
        # once the list is back at its top. Leads: due next week, the letter's own day keeps r3 in its place;
        # Today: due, r6 leaves the list once sent.
        next_week = [(TODAY + datetime.timedelta(days=3 + n)).isoformat() for n in range(8)]
        last_week = [(TODAY - datetime.timedelta(days=8 - n)).isoformat() for n in range(8)]
        cases = [
            ("back to the lead list", "leads", "besucht", next_week, "r3", "#letter-back", "r3"),
            ("sent, in the lead list", "leads", "besucht", next_week, "r3", "#sent-btn", "r3"),
            ("sent, the row leaves Today", "today", "brief", last_week, "r6", "#sent-btn", "r7"),
        ]
        for what, view, status, days, opener, leave, expected in cases:
            with self.subTest(what):
                window = self.open({f"r{n + 1}": lead(status, day, name=f"Betrieb {n + 1}") for n, day in enumerate(days)})
                window.click(f'.side nav [data-view="{view}"]')
                self.press(window, f'[data-id="{opener}"] [data-letter]', KEY_ENTER)
                self.wait_for_focus(window, f"h1 Brief an Betrieb {opener[1:]}")
                self.press(window, leave, KEY_ENTER)
                self.assert_focus_in_sight(window, f"{expected} button[data-letter]", what)

    def test_the_focus_can_be_seen(self):
        window = self.open({"f1": lead("besucht", "2099-01-01", name="Feld")})
        window.click('.side nav [data-view="leads"]')
        self.press(window, '[data-id="f1"] [data-f="status"]', KEY_TAB)
        self.wait_for_focus(window, "f1 input[data-f=follow]")
        self.assertEqual(window.script("return getComputedStyle(document.activeElement).outlineStyle"), "solid")


class UpdateDialogKeyboardTest(FocusChecks, unittest.TestCase):
    def test_the_dialog_takes_no_tab_stop_of_its_own(self):
        release = FakeServer({})
        self.addCleanup(release.close)
        release.routes["/latest.json"] = json_reply({
            "version": "9.0.0", "notes": "Neu.", "pub_date": "2026-12-01T09:00:00Z",
            "platforms": {"linux-x86_64": {"url": release.url("/welm-9.0.0"), "signature": "keine"}}})
        window = WelmWindow(env={"WELM_RELEASE_ORIGIN": release.origin})
        self.addCleanup(window.close)
        window.wait_until("return document.querySelector('#update').open")
        seen = [window.script(FOCUSED)]
        for _ in range(4):
            window.keys(KEY_TAB)
            seen.append(window.script(FOCUSED))
        self.assertEqual(seen[0], "#update-go")
        self.assertNotIn("#update", seen)
        # Should the engine give it the focus (a click on its background): no ring around the whole dialog.
        window.script("document.querySelector('#update').focus();")
        self.assertEqual(window.script("return getComputedStyle(document.querySelector('#update')).outlineStyle"), "none")

    def test_closing_the_dialog_gives_the_focus_back(self):
        # The release file is held until the page is ready, so the test knows what had the focus when it opened.
        cases = [
            ("Escape, nothing focused before", None, [KEY_ESCAPE], "h1 Betriebe finden"),
            ("\u201eSpäter\u201c, nothing focused before", None, [KEY_TAB, KEY_ENTER], "h1 Betriebe finden"),
            ("Escape, the place field focused before", "#place", [KEY_ESCAPE], "#place"),
            ("\u201eSpäter\u201c, the place field focused before", "#place", [KEY_TAB, KEY_ENTER], "#place"),
        ]
        for what, before, close, expected in cases:
            with self.subTest(what):
                release, gate = self.held_release()
                window = self.open_window(release)
                if before:
                    window.script("document.querySelector(arguments[0]).focus();", before)
                gate.set()
                window.wait_until("return document.querySelector('#update').open")
                window.keys(*close)
                window.wait_until("return !document.querySelector('#update').open")
                self.assert_focus_in_sight(window, expected, what)

    def test_the_locked_update_button_hands_the_focus_to_later(self):
        # A signature naming the trusted key and the offered version: the package is downloaded before it is refused.
        release, gate = self.held_release(signature_with_key_id(trusted_key_id()))
        download = threading.Event()
        self.addCleanup(download.set)
        release.routes["/welm-1.0.1"] = lambda request: (download.wait(30), Reply(404, "weg", "text/plain"))[1]
        window = self.open_window(release)
        gate.set()
        window.wait_until("return document.querySelector('#update').open")
        window.keys(KEY_ENTER)
        self.assert_focus_in_sight(window, "#update-later", "while the update runs")
        download.set()
        window.wait_until("return !document.querySelector('#update-go').disabled")
        self.assert_focus_in_sight(window, "#update-go", "ready for another try")

    def held_release(self, signature="keine"):
        """A release host whose version file is answered once the returned event is set."""
        gate = threading.Event()
        release = FakeServer({})
        self.addCleanup(release.close)
        # Set at the end of the test at the latest, so no answer is left waiting.
        self.addCleanup(gate.set)
        answer = json_reply({
            "version": "1.0.1", "notes": "Neu.", "pub_date": "2026-12-01T09:00:00Z",
            "platforms": {"linux-x86_64": {"url": release.url("/welm-1.0.1"), "signature": signature}}})
        release.routes["/latest.json"] = lambda request: (gate.wait(30), answer)[1]
        return release, gate

    def open_window(self, release):
        window = WelmWindow(env={"WELM_RELEASE_ORIGIN": release.origin})
        self.addCleanup(window.close)
        window.wait_until("return document.documentElement.dataset.platform !== undefined")
        return window


if __name__ == "__main__":
    unittest.main()
