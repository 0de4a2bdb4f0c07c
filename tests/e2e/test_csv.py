"""CSV export through the real window: the file in the user's Downloads folder, by command and by button."""
import json
import os
import subprocess
import time
import unittest

from welm_driver import WelmWindow, scratch_dir

BOM = b"\xef\xbb\xbf"


def home_with_downloads(create_folder=True):
    """A fresh home whose desktop settings name $HOME/Downloads as the Downloads folder."""
    home = scratch_dir("welm-home-")
    config = os.path.join(home, ".config")
    os.makedirs(config)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('# written by the test\nXDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    if create_folder:
        os.makedirs(os.path.join(home, "Downloads"))
    return home


class ExportCommandTest(unittest.TestCase):
    def export(self, window, csv):
        before = time.strftime("%Y-%m-%d")
        answer = window.invoke("export_csv", {"csv": csv})
        after = time.strftime("%Y-%m-%d")
        return answer, {os.path.join(window.home, "Downloads", f"leads-{day}.csv") for day in (before, after)}

    def test_writes_the_text_behind_a_byte_order_mark_and_replaces_it_whole(self):
        window = WelmWindow(home=home_with_downloads())
        self.addCleanup(window.close)
        long_text = 'Name;Ort\r\n"Café „Süß“";"Bielefeld"\r\n"Zeile 1\nZeile 2";""'
        answer, paths = self.export(window, long_text)
        self.assertIn(answer.get("ok"), paths, answer)
        with open(answer["ok"], "rb") as f:
            self.assertEqual(f.read(), BOM + long_text.encode())

        answer, paths = self.export(window, "")
        self.assertIn(answer.get("ok"), paths, answer)
        with open(answer["ok"], "rb") as f:
            self.assertEqual(f.read(), BOM)

    def test_a_missing_downloads_folder_is_reported_and_not_created(self):
        window = WelmWindow(home=home_with_downloads(create_folder=False))
        self.addCleanup(window.close)
        answer = window.invoke("export_csv", {"csv": "Name"})
        self.assertTrue(answer.get("err", "").startswith("CSV nicht gespeichert: "), answer)
        self.assertTrue(answer["err"].endswith(" (os error 2)"), answer)
        self.assertFalse(os.path.exists(os.path.join(window.home, "Downloads")))


LEADS = {
    "node/1": {"id": "node/1", "name": 'Tischlerei "Holz"', "type": "Tischlerei",
               "address": "Hauptstraße 5, 33602 Bielefeld", "phone": "+49 521 111", "email": "",
               "website": "https://holz.example/", "score": 65,
               "reasons": ["Nicht fürs Handy gebaut", "Keine Verschlüsselung (kein https)"], "status": "brief",
               "follow": "2026-12-20", "price": "", "care": "", "note": "Zeile 1\nZeile 2", "wonAt": "",
               "created": 1765000000000, "updated": 1765000000000},
    "node/2": {"id": "node/2", "name": "Friseur Schnitt", "type": "Friseur", "address": "", "phone": "",
               "email": "info@schnitt.example", "website": "", "score": None, "reasons": [], "status": "neu",
               "follow": "", "price": 1200, "care": 29, "note": "", "wonAt": "",
               "created": 1765000000000, "updated": 1765000000000},
}

EXPECTED_CSV = ("Name;Branche;Adresse;Telefon;E-Mail;Website;Chance;Gründe;Status;Wiedervorlage;Preis;Pflege/Monat;Notiz\r\n"
                '"Tischlerei ""Holz""";"Tischlerei";"Hauptstraße 5, 33602 Bielefeld";"+49 521 111";"";'
                '"https://holz.example/";"65";"Nicht fürs Handy gebaut, Keine Verschlüsselung (kein https)";'
                '"Brief verschickt";"2026-12-20";"";"";"Zeile 1\nZeile 2"\r\n'
                '"Friseur Schnitt";"Friseur";"";"";"info@schnitt.example";"";"";"";"Neu";"";"1200";"29";""')


def read_clipboard():
    """The X clipboard's text, as another program pasting it would get it."""
    return subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, timeout=10).stdout.decode()


class ExportButtonTest(unittest.TestCase):
    def open_leads(self, home):
        data_dir = os.path.join(home, ".local/share/de.pemko.welm")
        os.makedirs(data_dir)
        with open(os.path.join(data_dir, "welm.json"), "w") as f:
            json.dump({"leads": LEADS, "searches": [], "settings": {}}, f, ensure_ascii=False)
        window = WelmWindow(home=home)
        self.addCleanup(window.close)
        window.wait_until("return !document.querySelector('#view-today').hidden")
        window.click('.side nav [data-view="leads"]')
        window.wait_until("return !document.querySelector('#view-leads').hidden"
                          " && !document.querySelector('#csv-btn').disabled")
        return window

    def own_clipboard(self, text):
        """Another program holds the clipboard with `text` until the test ends or the window takes it."""
        holder = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        holder.stdin.write(text.encode())
        holder.stdin.close()
        self.addCleanup(lambda: (holder.kill(), holder.wait()))
        deadline = time.monotonic() + 10
        while read_clipboard() != text:
            self.assertLess(time.monotonic(), deadline, "the clipboard never held the text")
            time.sleep(0.05)

    def test_the_lead_lists_button_writes_every_lead_and_leaves_the_clipboard_alone(self):
        home = home_with_downloads()
        window = self.open_leads(home)
        self.own_clipboard("vorher kopiert")
        window.click("#csv-btn")
        window.wait_until("return document.querySelector('#leads-status').textContent.startsWith('Gespeichert: ')")

        path = window.text("#leads-status")[len("Gespeichert: "):]
        self.assertEqual(os.path.dirname(path), os.path.join(home, "Downloads"))
        with open(path, "rb") as f:
            self.assertEqual(f.read(), BOM + EXPECTED_CSV.encode())
        self.assertEqual(read_clipboard(), "vorher kopiert")

    def test_without_a_downloads_folder_the_csv_goes_to_the_clipboard(self):
        window = self.open_leads(home_with_downloads(create_folder=False))
        window.click("#csv-btn")
        window.wait_until("return document.querySelector('#leads-status').textContent !== ''")
        self.assertEqual(window.text("#leads-status"),
                         "CSV in die Zwischenablage kopiert – in Notizen oder Tabellen einfügen.")
        self.assertFalse(window.script("return document.querySelector('#leads-status').classList.contains('error')"))
        self.assertEqual(read_clipboard(), EXPECTED_CSV)


if __name__ == "__main__":
    unittest.main()
