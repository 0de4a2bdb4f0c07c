"""Every selection of the page with real keys in the real window: a key that only moves through the options
applies nothing and saves nothing; a pick (Enter, Tab away after a change, the pointer) applies at once."""
import datetime
import unittest
from dataclasses import dataclass
from typing import Callable

from fake_services import FakeServer, json_reply, node, overpass_elements, photon_place
from test_keyboard import lead, stored_leads, window_with
from welm_driver import (KEY_ALT, KEY_DOWN, KEY_END, KEY_ENTER, KEY_ESCAPE, KEY_F4, KEY_HOME, KEY_PAGE_DOWN,
                         KEY_PAGE_UP, KEY_SPACE, KEY_TAB, KEY_UP, wait_for)

TODAY = datetime.date.today().isoformat()

LEADS = {
    "b": lead("brief", "2026-12-08", name="Brief Eins"),
    "a": lead("angebot", "2026-12-20", name="Angebot Zwei"),
    # Its mail starts at the middle kind ("Angebot schicken"), so the keys can move both ways.
    "m": lead("besucht", "2026-12-18", name="Mail Drei", email="info@drei.de", mailOk=True),
}

# What a choice would change, as the page shows it.
ROW_EFFECT = """
const row = document.querySelector('#lead-list [data-id="b"]');
return row && [row.querySelector('[data-f="follow"]').value, row.querySelector('.next').textContent];
"""
BULK_EFFECT = """
return ['b', 'a'].map((id) => {
  const row = document.querySelector(`#lead-list [data-id="${id}"]`);
  return row && [row.querySelector('[data-f="status"]').value, row.querySelector('[data-f="follow"]').value];
});
"""
MAIL_EFFECT = "return [document.querySelector('#mail-subject').value, document.querySelector('#letter').value];"
SEARCH_EFFECT = "return [document.querySelector('#search-status').textContent, document.querySelector('#place').value];"

OWN_SUBJECT = "Ihr Angebot: neue Website für Mail Drei – wie besprochen"


def open_leads(window):
    window.click('.side nav [data-view="leads"]')


def open_bulk(window):
    open_leads(window)
    for rid in ("b", "a"):
        window.click(f'[data-id="{rid}"] [data-sel]')


def open_mail(window):
    open_leads(window)
    window.click('[data-id="m"] [data-mail]')
    # The user's own words at the end of the subject.
    window.type_text("#mail-subject", " – wie besprochen", clear=False)
    assert window.script("return document.querySelector('#mail-subject').value") == OWN_SUBJECT


def open_search(window):
    window.click('.side nav [data-view="search"]')
    window.type_text("#place", "Bielefeld")


def open_results(window):
    open_search(window)
    window.click("#search-btn")
    window.wait_until("return !document.querySelector('#result-bar').hidden")


@dataclass
class Selection:
    name: str
    css: str
    start: str
    # Shows the selection with its starting value.
    open: Callable
    effect: str
    # A key that moves from the start to an option; keys that move towards the start of the list follow
    # these first when the start is the first option.
    letter: str
    before_upward: tuple = ()
    # Whether the page watches for a deliberate choice (Escape then puts the value back); the others
    # take effect only through another control (the search button) or just filter what is shown.
    deliberate: bool = True


SELECTIONS = [
    Selection("a lead's status", '#lead-list [data-id="b"] [data-f="status"]', "brief", open_leads, ROW_EFFECT, "k"),
    Selection("Status setzen …", "#bulk-status", "", open_bulk, BULK_EFFECT, "k", before_upward=(KEY_END,)),
    Selection("Art der Mail", "#mail-kind", "angebot", open_mail, MAIL_EFFECT, "n"),
    Selection("Umkreis", "#radius", "2000", open_search, SEARCH_EFFECT, "5", deliberate=False),
    Selection("Zeigen", "#min-score", "50", open_results, SEARCH_EFFECT, "a", deliberate=False),
]

UPWARD, DOWNWARD = True, False

# (what, keys, whether they move towards the start of the list); None stands for the selection's letter.
BROWSING_KEYS = [
    ("F4", (KEY_F4,), None),
    ("Alt+Up", ((KEY_ALT, KEY_UP),), UPWARD),
    ("Alt+Down", ((KEY_ALT, KEY_DOWN),), DOWNWARD),
    ("Up", (KEY_UP,), UPWARD),
    ("Down", (KEY_DOWN,), DOWNWARD),
    ("Page Up", (KEY_PAGE_UP,), UPWARD),
    ("Page Down", (KEY_PAGE_DOWN,), DOWNWARD),
    ("Home", (KEY_HOME,), UPWARD),
    ("End", (KEY_END,), DOWNWARD),
    ("a typed letter", None, DOWNWARD),
    # Keys that open the list elsewhere, followed by a move.
    ("F4, then Down", (KEY_F4, KEY_DOWN), DOWNWARD),
    ("Space, then Down", (KEY_SPACE, KEY_DOWN), DOWNWARD),
    ("Alt+Down twice", ((KEY_ALT, KEY_DOWN), (KEY_ALT, KEY_DOWN)), DOWNWARD),
]


class SelectionKeysTest(unittest.TestCase):
    def open(self, selection):
        photon = FakeServer({"/api/": json_reply(photon_place(8.5325, 52.0302, city="Bielefeld"))})
        self.overpass = FakeServer({"/api/interpreter": json_reply(overpass_elements(
            node(401, 52.0310, 8.5330, name="Tischlerei Eins", craft="carpenter"),
            node(402, 52.0320, 8.5300, name="Friseur Zwei", shop="hairdresser")))})
        for server in (photon, self.overpass):
            self.addCleanup(server.close)
        window = window_with(LEADS, env={"WELM_PHOTON_ORIGIN": photon.origin,
                                         "WELM_OVERPASS_ORIGINS": self.overpass.origin})
        self.addCleanup(window.close)
        selection.open(window)
        self.assertEqual(self.value(window, selection.css), selection.start)
        return window

    def value(self, window, css):
        return window.script("const e = document.querySelector(arguments[0]); return e && e.value;", css)

    def assert_stored_as_loaded(self, window, what):
        """Nothing but a note written now is in the data file: what the keys did before was never saved."""
        window.click('.side nav [data-view="leads"]')
        window.type_text('[data-id="a"] [data-f="note"]', "später anrufen")
        window.keys(KEY_TAB)
        wait_for(lambda: stored_leads(window).get("a", {}).get("note") == "später anrufen", "the note to be stored")
        stored = stored_leads(window)
        self.assertEqual({rid: (stored[rid]["status"], stored[rid]["follow"], stored[rid]["wonAt"]) for rid in LEADS},
                         {rid: (record["status"], record["follow"], record["wonAt"]) for rid, record in LEADS.items()},
                         what)

    def test_keys_that_move_through_the_options_apply_nothing(self):
        for selection in SELECTIONS:
            for key_name, keys, upward in BROWSING_KEYS:
                keys = keys or (selection.letter,)
                if upward:
                    keys = selection.before_upward + keys
                what = f"{key_name} on {selection.name}"
                with self.subTest(what):
                    window = self.open(selection)
                    searches = len(self.overpass.requests_to("/api/interpreter"))
                    before = window.script(selection.effect)
                    window.script("document.querySelector(arguments[0]).focus();", selection.css)
                    window.keys(*keys)
                    self.assertEqual(window.script(selection.effect), before, f"{what}: applied at once")
                    if selection.deliberate:
                        window.keys(KEY_ESCAPE)
                        self.assertEqual(self.value(window, selection.css), selection.start, f"{what}: Escape")
                        window.keys(KEY_TAB)
                        self.assertEqual(window.script(selection.effect), before, f"{what}: applied on leaving")
                    self.assertEqual(len(self.overpass.requests_to("/api/interpreter")), searches, f"{what}: searched")
                    self.assert_stored_as_loaded(window, what)

    def test_a_pick_applies_at_once(self):
        follow = "return document.querySelector('#lead-list [data-id=\"b\"] [data-f=\"follow\"]').value"
        subject = "return document.querySelector('#mail-subject').value"
        # (selection, the key that moves to the option, the option, what the page shows then, what is stored then)
        picks = [
            (SELECTIONS[0], KEY_UP, "geprueft", (follow, TODAY), {"b": ("geprueft", TODAY)}),
            (SELECTIONS[1], KEY_DOWN, "neu", (BULK_EFFECT, [["neu", ""], ["neu", ""]]),
             {"b": ("neu", ""), "a": ("neu", "")}),
            (SELECTIONS[2], KEY_DOWN, "nachfassen", (subject, "Kurze Nachfrage zu Ihrer neuen Website"), {}),
        ]
        ways = [("Enter after the move", KEY_ENTER), ("Tab away after the move", KEY_TAB), ("the pointer", None)]
        for selection, move, option, (shown, expected), stored in picks:
            for how, key in ways:
                what = f"{selection.name} picked by {how}"
                with self.subTest(what):
                    window = self.open(selection)
                    if key is None:
                        window.click(f'{selection.css} option[value="{option}"]')
                    else:
                        window.script("document.querySelector(arguments[0]).focus();", selection.css)
                        window.keys(move, key)
                    self.assertEqual(window.script(shown), expected, what)
                    wait_for(lambda: {rid: (record["status"], record["follow"]) for rid, record
                                      in stored_leads(window).items() if rid in stored} == stored, f"{what}: stored")


if __name__ == "__main__":
    unittest.main()
