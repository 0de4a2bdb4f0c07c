"""The focused control is never under a bar that stays on screen while the page scrolls (the top bar of a
narrow window, the lead list's selection bar), whether the page moved the focus or the user did with Tab:
in the real window, with real keys, in a narrow and a wide window."""
import json
import os
import unittest

from fake_services import FakeServer, json_reply, node, overpass_elements, photon_place
from test_keyboard import FOCUSED, FocusChecks, lead
from welm_driver import KEY_ENTER, KEY_TAB, WelmWindow, scratch_dir

KEY_SHIFT = "\ue008"
# The smallest window (the top bar stays above the view) and a wide one (the side column).
WIDTHS = (420, 1400)
HEIGHT = 880

# What keeps the user from seeing the focused control: the window's edges, or a bar that stays on
# screen and covers part of it. The bars are measured in the page, where their heights follow the width;
# a bar counts wherever it stands (top or bottom), except for the controls inside it.
HIDDEN_BY = """
const active = document.activeElement;
const box = active.getBoundingClientRect();
const hidden = [];
if (box.height === 0) hidden.push('not drawn');
if (box.top < -1 || box.bottom > window.innerHeight + 1 || box.left < -1 || box.right > window.innerWidth + 1) {
  hidden.push(`outside the window (${Math.round(box.top)} to ${Math.round(box.bottom)} px)`);
}
for (const css of ['.side', '#selbar']) {
  const bar = document.querySelector(css);
  if (!bar || bar.contains(active) || bar.getClientRects().length === 0) continue;
  const b = bar.getBoundingClientRect();
  if (box.top < b.bottom - 1 && box.bottom > b.top + 1 && box.left < b.right - 1 && box.right > b.left + 1) {
    hidden.push(`under ${css} (${Math.round(box.top)} px, the bar ${Math.round(b.top)} to ${Math.round(b.bottom)} px)`);
  }
}
return hidden;
"""

# Until the frame after the next one begins: scrolling, the list's rows and the layout have settled.
FRAMES_DRAWN = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done()));
"""

FOUND = [node(400 + n, 52.0302 + n / 1000, 8.5325, name=f"Tischlerei {n}", craft="carpenter") for n in range(1, 13)]
EARLIER_SEARCH = {"place": "Bielefeld", "radius": 2000, "cats": ["handwerk"], "at": "2026-01-05", "total": 0,
                  "chances": 0}
LEADS = {f"r{n:02}": lead("neu", name=f"Betrieb {n}") for n in range(1, 16)}


class FocusInSightTest(FocusChecks, unittest.TestCase):
    def open(self, width, leads=None, searches=(), env=None):
        """A window of this width on a data file with these leads and searches, started up."""
        home = scratch_dir("welm-home-")
        path = os.path.join(home, ".local/share/de.pemko.welm/welm.json")
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"leads": {key: {"id": key, **record} for key, record in (leads or {}).items()},
                       "searches": list(searches)}, f, ensure_ascii=False)
        window = WelmWindow(home=home, env=env)
        self.addCleanup(window.close)
        window.wait_until("return document.documentElement.dataset.platform !== undefined")
        window._request("POST", f"/session/{window.session}/window/rect", {"width": width, "height": HEIGHT})
        window.wait_until(f"return window.innerWidth === {width}")
        window.async_script(FRAMES_DRAWN)
        return window

    def open_search(self, width, searches=()):
        """A window whose searches find FOUND (no websites, so no audit to wait for)."""
        photon = FakeServer({"/api/": json_reply(photon_place(8.5325, 52.0302, city="Bielefeld"))})
        overpass = FakeServer({"/api/interpreter": json_reply(overpass_elements(*FOUND))})
        for server in (photon, overpass):
            self.addCleanup(server.close)
        return self.open(width, searches=searches,
                         env={"WELM_PHOTON_ORIGIN": photon.origin, "WELM_OVERPASS_ORIGINS": overpass.origin})

    def open_leads(self, width):
        window = self.open(width, LEADS)
        window.click('.side nav [data-view="leads"]')
        window.wait_until("return document.querySelector('#lead-list [data-id]') !== null")
        return window

    def seen(self, window):
        """Where the focus is once the frame is drawn, and what hides it."""
        window.async_script(FRAMES_DRAWN)
        return window.script(FOCUSED), window.script(HIDDEN_BY)

    def search_by_its_button(self, width):
        window = self.open_search(width)
        window.type_text("#place", "Bielefeld")
        self.press(window, "#search-btn", KEY_ENTER)
        # The search is remembered once its results are in: the answer has been handled whole.
        window.wait_until("return !document.querySelector('#search-btn').disabled"
                          " && document.querySelector('#recent-list [data-recent]') !== null")
        self.wait_for_focus(window, "#search-btn")
        self.assert_results_come_up(window)
        return window

    def search_from_the_history(self, width):
        window = self.open_search(width, [EARLIER_SEARCH])
        self.press(window, '#recent-list [data-recent="0"]', KEY_ENTER)
        window.wait_until("return !document.querySelector('#search-btn').disabled"
                          " && document.querySelector('#recent-list').textContent.includes('12 Betriebe')")
        self.wait_for_focus(window, "button[data-recent=0]")
        self.assert_results_come_up(window)
        return window

    def assert_results_come_up(self, window):
        """In one column the results stand below the form: they are scrolled up as far as the focus lets them."""
        self.assertLess(window.script("return document.querySelector('.results').getBoundingClientRect().top"
                                      " / window.innerHeight"), 0.5, "the results start in the window's upper half")

    def clear_the_selection(self, width):
        window = self.open_leads(width)
        window.click('[data-id="r01"] [data-sel]')
        # Far down the list, with the selection bar held on screen.
        window.script("document.querySelector('.shell').scrollTop = 1500;")
        window.async_script(FRAMES_DRAWN)
        self.press(window, "#sel-clear", KEY_ENTER)
        self.wait_for_focus(window, "h1 Leads")
        return window

    def test_the_focus_the_page_places_is_in_sight(self):
        cases = [
            ("\u201eBetriebe suchen\u201c by Enter: the focus back on the button", self.search_by_its_button),
            ("a \u201eZuletzt gesucht\u201c entry by Enter: the focus on the entry drawn anew", self.search_from_the_history),
            ("\u201eAuswahl aufheben\u201c by Enter: the focus on the heading", self.clear_the_selection),
        ]
        for what, run in cases:
            for width in WIDTHS:
                with self.subTest(what, width=width):
                    window = run(width)
                    focused, hidden = self.seen(window)
                    self.assertEqual(hidden, [], f"{focused} at {width} px")
                    window.close()

    def test_tab_stops_are_in_sight_under_the_selection_bar(self):
        for width in WIDTHS:
            with self.subTest(width=width):
                window = self.open_leads(width)
                for rid in ("r01", "r02"):
                    window.click(f'[data-id="{rid}"] [data-sel]')
                # Upwards from a row's last control in the window's upper half, so the rows soon pass beneath the bars.
                window.script("document.querySelector('.shell').scrollTop = 1e9;")
                window.async_script(FRAMES_DRAWN)
                window.script("[...document.querySelectorAll('#lead-list [data-remove]')]"
                              ".filter((button) => button.getBoundingClientRect().top < window.innerHeight / 2).pop().focus();")
                hidden_stops = []
                for _ in range(40):
                    self.shift_tab(window)
                    focused, hidden = self.seen(window)
                    if hidden:
                        hidden_stops.append((focused, hidden))
                self.assertTrue(window.script("return document.querySelector('#lead-list').contains(document.activeElement)"),
                                "the walk stays in the list")
                self.assertEqual(hidden_stops, [], f"at {width} px")
                window.close()

    def test_tab_through_the_bars_leaves_the_list_where_it_was(self):
        # The bars' own controls are on screen already: the room kept clear of the bars must not scroll the
        # page beneath them. (What, the control the focus starts on, the key, where it lands if one control.)
        cases = [
            ("along the navigation", '.side nav [data-view="today"]', self.tab, "button[data-view=search]"),
            ("from the filters into the selection bar", "#status-filters [data-filter]:last-child", self.tab, "#route-btn"),
            ("along the selection bar", "#route-btn", self.tab, "#print-many"),
            ("back from the query into the side bar", "#lead-q", self.shift_tab, None),
        ]
        for width in WIDTHS:
            window = self.open_leads(width)
            window.click('[data-id="r01"] [data-sel]')
            for what, start, key, expected in cases:
                with self.subTest(what, width=width):
                    window.script("document.querySelector('.shell').scrollTop = 1500;")
                    window.async_script(FRAMES_DRAWN)
                    window.script("document.querySelector(arguments[0]).focus({preventScroll: true});", start)
                    key(window)
                    focused, hidden = self.seen(window)
                    if expected:
                        self.assertEqual(focused, expected)
                    self.assertTrue(window.script("return document.activeElement.closest('.side, #selbar') !== null"), focused)
                    self.assertEqual(window.script("return document.querySelector('.shell').scrollTop"), 1500, focused)
                    self.assertEqual(hidden, [], focused)
            window.close()

    def tab(self, window):
        window.keys(KEY_TAB)

    def shift_tab(self, window):
        steps = [{"type": "keyDown", "value": KEY_SHIFT}, {"type": "keyDown", "value": KEY_TAB},
                 {"type": "keyUp", "value": KEY_TAB}, {"type": "keyUp", "value": KEY_SHIFT}]
        window._request("POST", f"/session/{window.session}/actions",
                        {"actions": [{"type": "key", "id": "keyboard", "actions": steps}]})
        window._request("DELETE", f"/session/{window.session}/actions")


if __name__ == "__main__":
    unittest.main()
