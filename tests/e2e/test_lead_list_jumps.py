"""A year of leads in the real window: the lead list jumped to any place of its scroll bar shows the rows of
that place in the first frame, at the smallest width as well as on a wide screen, and its height stays put."""
import datetime
import json
import os
import random
import unittest

from welm_driver import WelmWindow, scratch_dir

COUNT = 5000
WIDTHS = (420, 900, 1400)
PLACES = (0, 0.2, 0.5, 0.6, 0.95, 1)

REASONS = ["Keine Website gefunden", "Nur Social Media (facebook.com)", "Kein HTTPS – Browser warnen Besucher",
           "Nicht für Handys optimiert", "Seite lädt langsam (4,2 s)", "Kein Impressum gefunden",
           "Veraltete Technik (Tabellen-Layout)", "Keine Telefonnummer auf der Startseite"]
NOTES = ["", "", "", "Inhaber Jens, ab 9 Uhr da", "Hat Interesse, will bis Monatsende ein Angebot",
         "Montags geschlossen\nChefin meist nachmittags", "Neffe macht gerade eine Seite\nin 3 Monaten nachfragen\n"
         "Flyer dagelassen\nSehr freundlich", "Will erst mit dem Partner sprechen, der die Buchhaltung macht"]
TRADES = ["Tischlerei", "Elektroinstallation", "Friseur", "Kosmetikstudio", "Physiotherapie", "Steuerberatung"]
# About one lead in five is a customer or said no: the rest, about 4,100, are listed as active.
STATUSES = ["neu"] * 20 + ["geprueft"] * 15 + ["brief"] * 25 + ["besucht"] * 12 + ["angebot"] * 10 \
    + ["kunde"] * 8 + ["nein"] * 10


def year_of_leads():
    """Rows of many heights where they wrap: long and short names, one to four reasons, notes of several
    lines, with and without a phone. Lead n has its own follow-up day and score, so the list's order is n's."""
    rng = random.Random(7)
    first_day = datetime.date.today() - datetime.timedelta(days=60)
    leads = {}
    for n in range(COUNT):
        trade = rng.choice(TRADES)
        name = f"{trade} {'Familienbetrieb ' * rng.randint(0, 3)}Nummer {n}"
        leads[f"node/{n}"] = {
            "id": f"node/{n}", "name": name, "type": trade, "status": rng.choice(STATUSES),
            "address": f"Jöllenbecker Straße {rng.randint(1, 300)}, 33613 Bielefeld",
            "phone": f"0521 {rng.randint(100000, 999999)}" if rng.random() < 0.7 else "",
            "website": f"https://www.betrieb-{n}.de/" if rng.random() < 0.6 else "",
            "score": 99 - n % 40, "follow": (first_day + datetime.timedelta(days=n // 40)).isoformat(),
            "reasons": rng.sample(REASONS, rng.randint(1, 4)), "note": rng.choice(NOTES),
            "email": f"info@betrieb-{n}.de" if rng.random() < 0.4 else "", "mailOk": rng.random() < 0.3,
            "price": "", "care": "", "wonAt": "", "created": 1765000000000, "updated": 1765000000000}
    return leads


# Moves the frame's scroll position as dragging the scroll bar does, waits for the scroll event and answers at
# the first animation frame after it: what the screen shows then.
JUMP = """
const [place, done] = arguments;
const frame = document.querySelector('.shell');
const top = Math.round(place * (frame.scrollHeight - frame.clientHeight));
const seen = () => requestAnimationFrame(() => done(frame.scrollTop));
if (Math.abs(frame.scrollTop - top) < 1) { seen(); return; }
frame.addEventListener('scroll', seen, { once: true });
frame.scrollTop = top;
"""

NEXT_FRAME = "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));"

# The part of the list the window shows (below the top bar where it sticks), the drawn rows and the list's height.
SNAPSHOT = """
function snapshot() {
  const list = document.querySelector('#lead-list');
  const box = list.getBoundingClientRect();
  const side = document.querySelector('.side').getBoundingClientRect();
  const sticky = getComputedStyle(document.querySelector('.shell')).display !== 'grid';
  const rows = [...list.children].map((row) => {
    const r = row.getBoundingClientRect();
    return { id: row.dataset.id, top: r.top, bottom: r.bottom };
  });
  return { top: Math.max(box.top, sticky ? side.bottom : 0), bottom: Math.min(box.bottom, window.innerHeight),
           height: box.height, rows, firstTop: box.top + list.clientTop + parseFloat(list.style.paddingTop || '0'),
           lastBottom: box.bottom - parseFloat(list.style.paddingBottom || '0'),
           scrolled: document.querySelector('.shell').scrollTop };
}
"""
ON_SCREEN = SNAPSHOT + "return snapshot();"

# Scrolls by most of a screen at a time, as the wheel or Page Down does, until the list's end (or its top),
# and answers what the screen showed at each step's first frame.
WALK = SNAPSHOT + """
const [down, done] = arguments;
const frame = document.querySelector('.shell');
const seen = [];
const step = () => {
  const before = frame.scrollTop;
  frame.scrollBy(0, (down ? 0.8 : -0.8) * window.innerHeight);
  if (frame.scrollTop === before) { done(seen); return; }
  frame.addEventListener('scroll', () => requestAnimationFrame(() => { seen.push(snapshot()); step(); }), { once: true });
};
step();
"""

class LeadListJumpTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.leads = year_of_leads()
        cls.listed = [key for key, lead in cls.leads.items() if lead["status"] not in ("kunde", "nein")]

    def setUp(self):
        # A window of its own: an edit reorders the list.
        home = scratch_dir("welm-home-")
        path = os.path.join(home, ".local/share/de.pemko.welm/welm.json")
        os.makedirs(os.path.dirname(path))
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"leads": self.leads, "settings": {"name": "Jana Beispiel"}}, f, ensure_ascii=False)
        self.window = WelmWindow(home=home)
        self.addCleanup(self.window.close)
        self.window.wait_until("return document.documentElement.dataset.platform !== undefined")

    def open_leads(self, width):
        window = self.window
        window._request("POST", f"/session/{window.session}/window/rect", {"width": width, "height": 880})
        window.wait_until(f"return window.innerWidth === {width}")
        window.script("document.querySelector('.side [data-view=\"today\"]').click();"
                      "document.querySelector('.side [data-view=\"leads\"]').click();")
        window.async_script(NEXT_FRAME)

    def jump(self, place):
        self.window.async_script(JUMP, place)
        return self.window.script(ON_SCREEN)

    def assert_rows_fill_the_screen(self, seen):
        """The drawn rows join without a gap and cover every pixel of the list that the window shows."""
        rows = [row for row in seen["rows"] if row["bottom"] > row["top"]]
        self.assertTrue(rows, "rows are drawn")
        for above, below in zip(rows, rows[1:]):
            self.assertAlmostEqual(above["bottom"], below["top"], delta=1)
        self.assertLessEqual(rows[0]["top"], seen["top"] + 1, "the screen's top shows a row")
        self.assertGreaterEqual(rows[-1]["bottom"], seen["bottom"] - 1, "the screen's bottom shows a row")

    def first_on_screen(self, seen):
        return next(row for row in seen["rows"] if row["bottom"] > seen["top"] + 1)

    def test_every_place_of_the_scroll_bar_shows_its_rows_in_the_first_frame(self):
        for width in WIDTHS:
            self.open_leads(width)
            heights = []
            for place in PLACES:
                with self.subTest(width=width, place=place):
                    seen = self.jump(place)
                    heights.append(seen["height"])
                    self.assert_rows_fill_the_screen(seen)
                    first = self.listed.index(self.first_on_screen(seen)["id"])
                    # The rows are those of the place: a scroll bar at half shows the middle of the list.
                    self.assertLess(abs(first / len(self.listed) - place), 0.02, f"row {first} at {place}")
                    if place == 0:
                        self.assertEqual(first, 0)
                    if place == 1:
                        self.assertEqual(seen["rows"][-1]["id"], self.listed[-1])
                        self.assertAlmostEqual(seen["rows"][-1]["bottom"], seen["lastBottom"], delta=1,
                                               msg="the last row ends the list")
            with self.subTest(width=width):
                self.assertLess(max(heights) - min(heights), 1, f"the list's height stays put: {heights}")

    def test_a_place_shows_the_same_rows_however_it_is_reached(self):
        for width in (420, 1400):
            self.open_leads(width)
            with self.subTest(width=width):
                there = self.jump(0.5)
                first = self.first_on_screen(there)
                for place in (0.95, 0.2, 1, 0):
                    self.jump(place)
                again = self.jump(0.5)
                self.assertEqual(self.first_on_screen(again), first)

    def assert_unbroken(self, seen):
        """The drawn rows are one piece of the list, in its order."""
        ids = [row["id"] for row in seen["rows"]]
        first = self.listed.index(ids[0])
        self.assertEqual(ids, self.listed[first:first + len(ids)])

    def walk(self, down):
        self.window.set_script_timeout(120)
        return self.window.async_script(WALK, down)

    def test_scrolling_on_from_a_jump_reaches_either_end_with_every_row_once(self):
        self.open_leads(420)
        for start, down in ((0.98, True), (0.02, False)):
            with self.subTest(start=start):
                height = self.jump(start)["height"]
                steps = self.walk(down)
                drawn = []
                for seen in steps:
                    self.assert_rows_fill_the_screen(seen)
                    self.assert_unbroken(seen)
                    self.assertLess(abs(seen["height"] - height), 1, "the list's height stays put")
                    drawn += [row["id"] for row in seen["rows"] if row["id"] not in drawn]
                order = sorted(drawn, key=self.listed.index)
                self.assertEqual(order, self.listed[self.listed.index(order[0]):self.listed.index(order[-1]) + 1],
                                 "no row skipped on the way")
                end = steps[-1]
                if down:
                    self.assertEqual(end["rows"][-1]["id"], self.listed[-1])
                    self.assertAlmostEqual(end["rows"][-1]["bottom"], end["lastBottom"], delta=1)
                else:
                    self.assertEqual((end["rows"][0]["id"], end["scrolled"]), (self.listed[0], 0))
                    self.assertAlmostEqual(end["rows"][0]["top"], end["firstTop"], delta=1)

    def test_an_edit_far_down_the_list_keeps_the_screen_where_it_was(self):
        self.open_leads(420)
        before = self.jump(0.6)
        on_screen = [row for row in before["rows"] if row["bottom"] > before["top"] + 1 and row["top"] < before["bottom"]]
        self.window.script("""
            const status = document.querySelector(`#lead-list [data-id="${arguments[0]}"] [data-f="status"]`);
            status.value = 'besucht';
            status.dispatchEvent(new Event('change', { bubbles: true }));""", on_screen[1]["id"])
        self.window.async_script(NEXT_FRAME)
        after = self.window.script(ON_SCREEN)
        self.assert_rows_fill_the_screen(after)
        self.assertLess(abs(after["height"] - before["height"]), 1)
        self.assertLess(abs(after["scrolled"] - before["scrolled"]), 1)
        first = self.first_on_screen(after)
        self.assertEqual(first["id"], on_screen[0]["id"])
        self.assertAlmostEqual(first["top"], on_screen[0]["top"], delta=1)

    def test_resizing_the_window_keeps_the_rows_of_its_place_on_screen(self):
        self.open_leads(1400)
        self.jump(0.6)
        for width in (900, 420, 1400):
            window = self.window
            window._request("POST", f"/session/{window.session}/window/rect", {"width": width, "height": 880})
            window.wait_until(f"return window.innerWidth === {width}")
            window.async_script(NEXT_FRAME)
            with self.subTest(width=width):
                seen = window.script(ON_SCREEN)
                self.assert_rows_fill_the_screen(seen)
                first = self.listed.index(self.first_on_screen(seen)["id"])
                self.assertLess(abs(first / len(self.listed) - 0.6), 0.02, f"row {first}")


if __name__ == "__main__":
    unittest.main()
