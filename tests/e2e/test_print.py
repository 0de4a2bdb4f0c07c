"""Printing letters in the real window, into a PDF file: black text on white paper, the letter's margins,
one letter per page, from "Briefe drucken" and from "Drucken"."""
import json
import os
import subprocess
import unittest

from welm_driver import WelmWindow, scratch_dir, wait_for

MM_PER_INCH = 25.4
DPI = 72


def lead(number, name, status="neu"):
    return {"id": f"node/{number}", "name": name, "type": "Tischlerei",
            "address": f"Hauptstraße {number}, 33602 Bielefeld", "city": "Bielefeld", "phone": "", "email": "",
            "website": "", "score": 90, "reasons": ["Keine Website gefunden"], "status": status, "follow": "",
            "price": "", "care": "", "note": "", "wonAt": "", "place": "Bielefeld", "lat": 52.03, "lon": 8.53,
            "created": 1765000000000, "updated": 1765000000000}


ADDRESS = "mara-winter@beispiel-mail.de"

LEADS = {f"node/{n}": lead(n, name) for n, name in ((1, "Tischlerei Holz"), (2, "Bäckerei Korn"), (3, "Friseur Schnitt"))}


def read_pgm(path):
    """Width, height and the grey values (0 black … 255 white) of a binary PGM file."""
    with open(path, "rb") as f:
        data = f.read()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    assert fields[0] == b"P5", fields[0]
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height]


class PrintedPage:
    """One page of the PDF, rendered in grey at 72 dpi."""

    def __init__(self, path):
        self.width, self.height, self.pixels = read_pgm(path)
        ink = [i for i, value in enumerate(self.pixels) if value < 128]
        self.ink_count = len(ink)
        self.white_share = sum(1 for value in self.pixels if value >= 250) / len(self.pixels)
        rows = [i // self.width for i in ink]
        columns = [i % self.width for i in ink]
        to_mm = MM_PER_INCH / DPI
        self.text_top_mm = min(rows) * to_mm if ink else None
        self.text_left_mm = min(columns) * to_mm if ink else None
        self.text_right_mm = (self.width - 1 - max(columns)) * to_mm if ink else None
        self.text_bottom_mm = (self.height - 1 - max(rows)) * to_mm if ink else None


def printed_pages(pdf, folder):
    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", pdf, os.path.join(folder, "page")], check=True)
    names = sorted(name for name in os.listdir(folder) if name.startswith("page") and name.endswith(".pgm"))
    return [PrintedPage(os.path.join(folder, name)) for name in names]


def page_text(pdf):
    return subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True, text=True).stdout


class PrintTest(unittest.TestCase):
    def open_window(self):
        home = scratch_dir("welm-home-")
        data_dir = os.path.join(home, ".local/share/de.pemko.welm")
        os.makedirs(data_dir)
        settings = {"name": "Mara Winter", "street": "Lindenweg 2", "city": "33602 Bielefeld", "phone": "0521 98765",
                    "email": ADDRESS, "web": "mara-winter.example/arbeiten"}
        with open(os.path.join(data_dir, "welm.json"), "w") as f:
            json.dump({"leads": LEADS, "settings": settings, "searches": []}, f, ensure_ascii=False)
        self.out = scratch_dir("welm-print-")
        self.pdf = os.path.join(self.out, "letters.pdf")
        # The dark scheme: the window's own background is dark too, and must not reach the paper.
        window = WelmWindow(home=home, env={"WELM_PRINT_TO_PDF": self.pdf, "GTK_THEME": "Adwaita:dark"})
        self.addCleanup(window.close)
        window.wait_until("return !document.querySelector('#view-today').hidden"
                          " && matchMedia('(prefers-color-scheme: dark)').matches")
        window.click('.side nav [data-view="leads"]')
        window.wait_until("return document.querySelectorAll('#lead-list [data-id]').length === 3")
        return window

    def assert_letter_pages(self, pages):
        for number, page in enumerate(pages, 1):
            with self.subTest(page=number):
                self.assertGreater(page.ink_count, 0, "the page carries text")
                # White paper: apart from the text nothing is drawn (a dark background would fill it).
                self.assertGreater(page.white_share, 0.9)
                self.assertTrue(all(page.pixels[i] >= 250 for i in (0, page.width - 1, len(page.pixels) - 1)))
                # A4, the text inside 25 mm top and bottom, 20 mm left and right.
                self.assertAlmostEqual(page.width * MM_PER_INCH / DPI, 210, delta=1)
                self.assertAlmostEqual(page.height * MM_PER_INCH / DPI, 297, delta=1)
                self.assertGreaterEqual(page.text_left_mm, 19.5)
                self.assertLess(page.text_left_mm, 23)
                self.assertGreaterEqual(page.text_top_mm, 24.5)
                self.assertLess(page.text_top_mm, 30)
                self.assertGreaterEqual(page.text_right_mm, 19.5)
                self.assertGreaterEqual(page.text_bottom_mm, 24.5)

    def test_briefe_drucken_prints_one_white_page_per_letter_with_the_letters_margins(self):
        window = self.open_window()
        for number in (3, 1):
            window.click(f'#lead-list [data-id="node/{number}"] [data-sel]')
        window.wait_until("return !document.querySelector('#selbar').hidden")
        window.click("#print-many")
        wait_for(lambda: os.path.exists(self.pdf), f"a printed file at {self.pdf}", timeout=60)

        pages = printed_pages(self.pdf, self.out)
        self.assertEqual(len(pages), 2)
        self.assert_letter_pages(pages)
        text = page_text(self.pdf)
        sheets = text.split("\f")
        self.assertIn("Friseur Schnitt", sheets[0])
        self.assertIn("Tischlerei Holz", sheets[1])
        self.assertNotIn("Bäckerei Korn", text)
        # Nothing of the window's frame reaches the paper.
        self.assertNotIn("Einstellungen", text)

    def test_drucken_prints_the_edited_letter_as_one_page(self):
        window = self.open_window()
        window.click('#lead-list [data-id="node/2"] [data-letter]')
        window.wait_until("return !document.querySelector('#view-letter').hidden")
        window.type_text("#letter", "Von Hand geschrieben.")
        # Line breaks as the user's Enter key makes them (typed "\n" does not reach a text area).
        window.script("const area = document.querySelector('#letter');"
                      " area.value += '\\n\\n    Mit Einzug.'; area.dispatchEvent(new Event('input'));")
        window.click("#print-btn")
        wait_for(lambda: os.path.exists(self.pdf), f"a printed file at {self.pdf}", timeout=60)

        pages = printed_pages(self.pdf, self.out)
        self.assertEqual(len(pages), 1)
        self.assert_letter_pages(pages)
        lines = [line for line in page_text(self.pdf).splitlines() if line.strip()]
        self.assertEqual([line.strip() for line in lines[:2]], ["Von Hand geschrieben.", "Mit Einzug."])
        # The run of blanks stays: the second line starts further right.
        self.assertGreater(len(lines[1]) - len(lines[1].lstrip()), len(lines[0]) - len(lines[0].lstrip()))

    def test_the_printed_letter_copies_out_of_the_pdf_as_written(self):
        window = self.open_window()
        window.click('#lead-list [data-id="node/2"] [data-letter]')
        window.wait_until("return !document.querySelector('#view-letter').hidden")
        # Below the letter the sender's address once more in lines of growing length, so that the end
        # of a printed line falls inside it, at its hyphens too, in one of them.
        window.script("""
            const [address] = arguments;
            const area = document.querySelector('#letter');
            const filler = 'Kontakt aufnehmen '.repeat(8);
            const lines = [];
            for (let n = 30; n < 100; n += 1) lines.push(`${filler.slice(0, n).trim()} ${address} gern.`);
            area.value += '\\n\\n' + lines.join('\\n');
            area.dispatchEvent(new Event('input'));""", ADDRESS)
        written = window.script("return document.querySelector('#letter').value")
        self.assertIn("Öffnungszeiten", written)
        window.click("#print-btn")
        wait_for(lambda: os.path.exists(self.pdf), f"a printed file at {self.pdf}", timeout=60)

        printed = page_text(self.pdf)
        # Lines end where the paper does; every word, ligatures and addresses included, reads back as written.
        self.assertEqual(printed.split(), written.split())
        self.assertEqual(printed.count(ADDRESS), 71)


if __name__ == "__main__":
    unittest.main()
