"""A long lead list in the real window: only rows on screen are drawn, scrolling shows each lead
once, and text typed into a row outlives a redraw of the list and is stored."""
import datetime
import json
import os
import unittest

from welm_driver import WelmWindow, scratch_dir

COUNT = 80

NEXT_FRAME = "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => setTimeout(done, 0));"

SCROLL = """
const [top, done] = arguments;
const frame = document.querySelector('.shell');
const before = frame.scrollTop;
frame.scrollTo(0, top);
if (frame.scrollTop === before) done(before);
else frame.addEventListener('scroll', () => setTimeout(() => done(frame.scrollTop), 0), { once: true });
"""

DRAWN = "return [...document.querySelectorAll('#lead-list > [data-id]')].map((row) => row.dataset.id);"


def leads():
    # One follow-up day each, in the order of the ids here: the list's order.
    first_day = datetime.date(2030, 1, 1)
    return {f"node/{n}": {"id": f"node/{n}", "name": f"Betrieb {n}", "type": "Tischlerei", "status": "brief",
                          "address": f"Hauptstraße {n}, 33602 Bielefeld", "follow": (first_day + datetime.timedelta(days=n)).isoformat(),
                          "score": 50, "reasons": ["Kein HTTPS – Browser warnen Besucher"], "note": "", "email": "",
                          "mailOk": False} for n in range(COUNT)}


class LongListTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        home = scratch_dir("welm-home-")
        path = os.path.join(home, ".local/share/de.pemko.welm/welm.json")
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"leads": leads()}, f)
        cls.window = WelmWindow(home=home)
        cls.window.wait_until("return document.documentElement.dataset.platform !== undefined")

    @classmethod
    def tearDownClass(cls):
        cls.window.close()

    def setUp(self):
        self.window.script("document.querySelector('.shell').scrollTo(0, 0); document.querySelector('.side [data-view=\"leads\"]').click();")
        self.window.async_script(NEXT_FRAME)

    def scroll_to(self, y):
        """Scrolls and waits for the scroll event, after which the rows of the new place are drawn."""
        return self.window.async_script(SCROLL, y)

    def test_scrolling_to_the_end_shows_every_lead_once(self):
        expected = list(leads())
        drawn = self.window.script(DRAWN)
        self.assertLess(len(drawn), 20)
        seen = []
        y, last = 0, -1
        while y != last:
            drawn = self.window.script(DRAWN)
            first = expected.index(drawn[0])
            self.assertEqual(drawn, expected[first:first + len(drawn)], f"an unbroken piece of the list at {y}")
            seen += [key for key in drawn if key not in seen]
            last, y = y, self.scroll_to(y + 600)
        self.assertEqual(seen, expected)

    def test_text_typed_in_a_row_outlives_a_redraw_and_is_stored(self):
        first, second = self.window.script(DRAWN)[:2]
        note = f'#lead-list [data-id="{second}"] [data-f="note"]'
        self.window.click(note)
        self.window.type_text(note, "Inhaber Jens", clear=False)
        # Another row's status change saves and draws the list anew while the note is being typed.
        self.window.script("const status = document.querySelector(`#lead-list [data-id=\"${arguments[0]}\"] [data-f=\"status\"]`);"
                           "status.value = 'besucht'; status.dispatchEvent(new Event('change', { bubbles: true }));", first)
        self.window.async_script(NEXT_FRAME)
        self.assertEqual(self.window.script("const e = document.activeElement;"
                                            "return [e.closest('[data-id]')?.dataset.id, e.dataset.f, e.value];"),
                         [second, "note", "Inhaber Jens"])
        self.window.script("document.activeElement.blur();")
        stored = self.window.invoke("load_state")["ok"]["leads"]
        self.assertEqual(stored[second]["note"], "Inhaber Jens")
        self.assertEqual(stored[first]["status"], "besucht")


if __name__ == "__main__":
    unittest.main()
