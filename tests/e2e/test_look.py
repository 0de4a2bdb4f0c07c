"""The look in the real window, where the web view draws its own controls and scroll bars: the layout at a
breakpoint in every view, the smallest window, selects and an empty date field in the dark scheme, and
outside texts in another script."""
import json
import os
import unittest

from welm_driver import WelmWindow, scratch_dir

ARABIC_ADDRESS = "شارع الملك فهد 12, الرياض"


def lead(number, name, **fields):
    record = {"id": f"node/{number}", "name": name, "type": "Tischlerei",
              "address": f"Hauptstraße {number}, 33602 Bielefeld", "city": "Bielefeld", "phone": "+49 521 123",
              "email": "", "website": "https://holz.example/", "score": 90, "reasons": ["Nicht fürs Handy gebaut"],
              "status": "neu", "follow": "", "price": "", "care": "", "note": "", "wonAt": "", "place": "Bielefeld",
              "lat": 52.03, "lon": 8.53, "km": 2.5, "created": 1765000000000, "updated": 1765000000000}
    record.update(fields)
    return record


LEADS = [
    lead(1, "Tischlerei Holz", status="brief", follow="2020-01-01"),
    lead(2, "Bäckerei Korn", address=ARABIC_ADDRESS, status="geprueft", follow="2020-01-03", score=72),
    lead(3, "Friseur" + "X" * 150, reasons=["Sehrlangergrund" * 15], status="angebot", follow="2020-01-04"),
    lead(4, "Ohne Wiedervorlage"),
] + [lead(n, f"Betrieb {n}") for n in range(5, 31)]

VIEWS = ("today", "search", "leads", "settings")

# Finds where a piece of a row's text is drawn: the left and right edge of its characters on screen.
TEXT_SPAN = """
const [root, piece] = arguments;
const walker = document.createTreeWalker(document.querySelector(root), NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const at = node.data.indexOf(piece);
  if (at < 0) continue;
  const range = document.createRange();
  range.setStart(node, at);
  range.setEnd(node, at + piece.length);
  const rects = [...range.getClientRects()];
  return [Math.min(...rects.map((r) => r.left)), Math.max(...rects.map((r) => r.right))];
}
return null;
"""

# A part of the window's picture (x, y, width, height in CSS pixels) as rows of [r, g, b].
PIXELS = """
const [png, [left, top, width, height], done] = arguments;
const image = new Image();
image.onload = () => {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  context.drawImage(image, -left, -top);
  const data = context.getImageData(0, 0, width, height).data;
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    const row = [];
    for (let x = 0; x < width; x += 1) row.push([...data.slice((y * width + x) * 4, (y * width + x) * 4 + 3)]);
    rows.push(row);
  }
  done(rows);
};
image.onerror = () => done(null);
image.src = 'data:image/png;base64,' + png;
"""


# Waits until the next frame is drawn and the one after it begins: the layout, scroll bars and media queries
# after a change are settled, and the frame that shows them is on the screen.
NEXT_FRAME_DRAWN = """
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done()));
"""


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


class LookTest(unittest.TestCase):
    def open_window(self, width, scheme="dark", searches=()):
        home = scratch_dir("welm-home-")
        data_dir = os.path.join(home, ".local/share/de.pemko.welm")
        os.makedirs(data_dir)
        with open(os.path.join(data_dir, "welm.json"), "w") as f:
            json.dump({"leads": {l["id"]: l for l in LEADS}, "settings": {"name": "Mara Winter"},
                       "searches": list(searches)}, f, ensure_ascii=False)
        theme = "Adwaita:dark" if scheme == "dark" else "Adwaita"
        window = WelmWindow(home=home, env={"GTK_THEME": theme})
        self.addCleanup(window.close)
        window.wait_until("return !document.querySelector('#view-today').hidden")
        window._request("POST", f"/session/{window.session}/window/rect", {"width": width, "height": 880})
        window.wait_until(f"return window.innerWidth === {width}")
        return window

    def show(self, window, view):
        window.script("document.querySelector(arguments[0]).click()", f'.side nav [data-view="{view}"]')
        window.wait_until(f"return !document.querySelector('#view-{view}').hidden")

    def find_lead(self, window, name, lead_id):
        """The lead list draws only the rows on screen: narrows it to one lead by the query field."""
        window.script("""
            const field = document.querySelector('#lead-q');
            field.value = arguments[0];
            field.dispatchEvent(new InputEvent('input', {bubbles: true}));""", name)
        window.wait_until(f"return document.querySelector('#lead-list [data-id=\"{lead_id}\"]') !== null")

    def pixels(self, window, css):
        """The element as the screen shows it (cut from a picture of the whole window)."""
        box = window.script("""
            const element = document.querySelector(arguments[0]);
            element.scrollIntoView({block: 'center'});
            const r = element.getBoundingClientRect();
            return [Math.ceil(r.left), Math.ceil(r.top), Math.floor(r.width), Math.floor(r.height)];""", css)
        window.async_script(NEXT_FRAME_DRAWN)
        png = window._request("GET", f"/session/{window.session}/screenshot")
        rows = window.async_script(PIXELS, png, box)
        self.assertIsNotNone(rows, css)
        return rows

    def test_the_frame_follows_the_window_width_the_same_in_every_view(self):
        # The lead list is longer than the window, the settings are not: a scroll bar must not move the breakpoint.
        for width, frame in ((905, "grid"), (899, "block")):
            window = self.open_window(width)
            for view in VIEWS:
                self.show(window, view)
                window.async_script(NEXT_FRAME_DRAWN)
                with self.subTest(width=width, view=view):
                    self.assertEqual(window.script("return getComputedStyle(document.querySelector('.shell')).display"),
                                     frame)
            window.close()

    def test_at_the_smallest_width_the_navigation_fits_and_no_text_widens_the_page(self):
        place = "Bielefeld-Mitte" + "Y" * 80
        window = self.open_window(420, searches=[{"place": place, "radius": 2000, "cats": ["handwerk"],
                                                  "at": "2026-03-01", "total": 12, "chances": 4}])
        # After a year of work the counts have four or five digits; the lead list is longer than the
        # window, so the frame's scroll bar takes its width too.
        self.show(window, "leads")
        for due, kept in (("3", "30"), ("2857", "4286"), ("99999", "99999")):
            with self.subTest(due=due, kept=kept):
                row = window.script("""
                    const [due, kept] = arguments;
                    const badge = document.querySelector('#due-count');
                    badge.textContent = due;
                    badge.hidden = false;
                    document.querySelector('#lead-count').textContent = kept;
                    const nav = document.querySelector('.side nav');
                    const box = nav.getBoundingClientRect();
                    const side = document.querySelector('.side').getBoundingClientRect();
                    const buttons = [...nav.children].map((b) => b.getBoundingClientRect());
                    return {
                      scrolls: nav.scrollWidth > nav.clientWidth,
                      cut: buttons.filter((b) => b.right > box.right + 0.5 || b.right > side.right + 0.5).length,
                      rows: new Set(buttons.map((b) => Math.round(b.top))).size,
                    };""", due, kept)
                self.assertEqual(row, {"scrolls": False, "cut": 0, "rows": 1}, "every navigation button wholly visible, in one row")
        too_wide = """
            const shell = document.querySelector('.shell');
            return [shell.scrollWidth - shell.clientWidth, document.documentElement.scrollWidth - window.innerWidth];"""
        for view in VIEWS:
            self.show(window, view)
            with self.subTest(view=view):
                self.assertEqual(window.script(too_wide), [0, 0])
        self.show(window, "leads")
        self.find_lead(window, "Friseur", "node/3")
        window.script("document.querySelector('#lead-list [data-id=\"node/3\"] [data-letter]').click()")
        window.wait_until("return !document.querySelector('#view-letter').hidden")
        self.assertEqual(window.script(too_wide), [0, 0], "compose view with a long name")

    def test_selects_and_an_empty_follow_up_day_in_the_dark_scheme(self):
        window = self.open_window(1320)
        surface = (0x09, 0x25, 0x25)
        self.show(window, "leads")
        self.find_lead(window, "Tischlerei Holz", "node/1")
        window.click('#lead-list [data-id="node/1"] [data-sel]')
        selects = ['#lead-list [data-id="node/1"] select[data-f="status"]', "#bulk-status"]
        for css in selects:
            with self.subTest(select=css):
                rows = self.pixels(window, css)
                # Inside the border, at the left, away from the text: the palette's surface, not the platform's grey.
                self.assertLess(distance(rows[len(rows) // 2][4], surface), 10, rows[len(rows) // 2][4])

        filled = self.pixels(window, '#lead-list [data-id="node/1"] input[data-f="follow"]')
        self.find_lead(window, "Ohne Wiedervorlage", "node/4")
        empty = self.pixels(window, '#lead-list [data-id="node/4"] input[data-f="follow"]')

        def inked(rows):
            inner = [pixel for row in rows[4:-4] for pixel in row[4:-4]]
            return sum(1 for pixel in inner if distance(pixel, surface) > 60)

        self.assertEqual(inked(empty), 0, "an empty follow-up field shows no date")
        self.assertGreater(inked(filled), 20, "a set follow-up day is shown")

        self.show(window, "search")
        rows = self.pixels(window, "#radius")
        self.assertLess(distance(rows[len(rows) // 2][4], surface), 10, rows[len(rows) // 2][4])

    def test_an_address_in_another_script_keeps_the_meta_line_in_order(self):
        window = self.open_window(1320)
        self.show(window, "leads")
        meta = '#lead-list [data-id="node/2"] .meta'
        trade = window.script(TEXT_SPAN, meta, "Tischlerei")
        address = window.script(TEXT_SPAN, meta, ARABIC_ADDRESS)
        km = window.script(TEXT_SPAN, meta, "2,5 km")
        phone = window.script(TEXT_SPAN, meta, "+49 521 123")
        # Left to right as written: trade, address, distance, phone.
        self.assertLessEqual(trade[1], address[0])
        self.assertLessEqual(address[1], km[0])
        self.assertLessEqual(km[1], phone[0])


if __name__ == "__main__":
    unittest.main()
