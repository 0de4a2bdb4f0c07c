"""Site analysis through the real window: the whole record for a small local business website."""
import unittest

from fake_services import FakeServer, Reply, html_reply
from welm_driver import WelmWindow

KORN_PAGE = """<!doctype html>
<html lang="de"><head>
<meta charset="utf-8">
<title>Bäckerei Korn – Brot aus Bielefeld</title>
<meta name="description" content="Frisches Brot &amp; Brötchen seit 1950.">
<meta name="theme-color" content="#A0522D">
<meta property="og:image" content="/img/og.jpg">
<link rel="stylesheet" href="/korn/style.css">
<style>body{color:#8b4513;font-family:'Merriweather', Georgia, serif}</style>
<script>var teaser = "<p>Ein Absatz im Skript zählt nicht mit, auch wenn er lang genug wäre.</p>";</script>
</head><body>
<nav><a href="/">Start</a> <a href="/brot">Unser Brot</a> <a href="/x">X</a></nav>
<h1>Willkommen bei Korn</h1>
<h2>Ok</h2>
<p>Wir backen jeden Morgen frisches Brot für Sie und Ihre Familie. Wir beraten Sie gern.</p>
<p>Kurz.</p>
<img src="/img/logo.png" alt="Korn Logo">
<img src="/img/laden.jpg" alt="Unser Laden">
<img src="https://cdn.example/fremd.jpg" alt="Fremd">
<img src="/img/spacer.gif" alt="">
<p>Öffnungszeiten: Mo–Fr 6–18 Uhr, Sa 7–12 Uhr Kontakt: 0521 123456</p>
<p>© 2024 Bäckerei Korn – alle Rechte vorbehalten, Impressum und Datenschutz hier.</p>
<a href="tel: +49 521 123456 ">Anrufen</a>
<a href="mailto:info@korn.example?subject=Hallo">Mail</a>
<a href="https://www.instagram.com/korn">Instagram</a>
</body></html>"""

KORN_SHEET = 'h1{font-family:"Playfair Display",serif;color:#1e90ff}'

KEYS = ["url", "title", "description", "headings", "nav", "texts", "colors", "fonts", "logo", "images", "socials",
        "phones", "emails", "hours", "address_form", "error"]


def empty_record(url, error):
    record = {key: [] for key in KEYS}
    record.update({"url": url, "title": "", "description": "", "logo": "", "hours": "", "address_form": "",
                   "error": error})
    return record


class AnalysisTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = FakeServer({
            "/korn/": html_reply(KORN_PAGE),
            "/korn/style.css": Reply(200, KORN_SHEET, "text/css"),
            "/weg/": Reply(404, "<h1>Not Found</h1>"),
        })
        cls.window = WelmWindow()

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        cls.site.close()

    def test_the_whole_record_of_a_business_website(self):
        url = self.site.url
        sheets_before = len(self.site.requests_to("/korn/style.css"))
        answer = self.window.invoke("analyze_site", {"url": url("/korn/")})
        self.assertEqual(list(answer["ok"]), KEYS)
        self.assertEqual(answer, {"ok": {
            "url": url("/korn/"),
            "title": "Bäckerei Korn – Brot aus Bielefeld",
            "description": "Frisches Brot & Brötchen seit 1950.",
            "headings": ["Willkommen bei Korn"],
            "nav": ["Start", "Unser Brot"],
            "texts": ["Wir backen jeden Morgen frisches Brot für Sie und Ihre Familie. Wir beraten Sie gern.",
                      "Öffnungszeiten: Mo–Fr 6–18 Uhr, Sa 7–12 Uhr Kontakt: 0521 123456"],
            # The theme colour, then the page's most frequent colour; with only two, the sheet adds its own.
            "colors": ["#a0522d", "#8b4513", "#1e90ff"],
            "fonts": ["Merriweather", "Playfair Display"],
            "logo": url("/img/logo.png"),
            "images": [url("/img/og.jpg"), url("/img/laden.jpg")],
            "socials": ["https://www.instagram.com/korn"],
            "phones": ["+49 521 123456"],
            "emails": ["info@korn.example"],
            "hours": "Öffnungszeiten: Mo–Fr 6–18 Uhr, Sa 7–12 Uhr",
            "address_form": "Sie",
            "error": "",
        }})
        self.assertEqual(len(self.site.requests_to("/korn/style.css")), sheets_before + 1)

    def test_the_prompt_carries_the_sites_texts_colours_and_fonts(self):
        lead = {"id": "node/1", "name": "Bäckerei Korn", "type": "Bäckerei", "address": "Hauptstraße 7, 33602 Bielefeld",
                "city": "Bielefeld", "phone": "", "email": "", "website": self.site.url("/korn/"), "kind": "site",
                "score": 65, "reasons": ["Nicht fürs Handy gebaut"], "lat": 52.02, "lon": 8.53, "km": 0.4,
                "category": "handwerk", "hours": "", "facts": [], "place": "Bielefeld", "status": "geprueft",
                "note": "", "follow": "", "price": "", "care": "", "wonAt": "", "created": 1, "updated": 1}
        window = WelmWindow()
        try:
            self.assertEqual(window.invoke("save_state", {"data": {"leads": {"node/1": lead}, "settings": {},
                                                                   "searches": []}}), {"ok": None})
            window.script("location.reload(); return true;")
            window.wait_until("return document.getElementById('lead-count').textContent === '1'")
            window.click('nav [data-view="leads"]')
            window.wait_until("return !!document.querySelector('[data-prompt]')")
            window.click('[data-prompt]')
            window.wait_until("return document.getElementById('letter').value.includes('Playfair Display')")
            prompt = window.script("return document.getElementById('letter').value")
            for part in ("Bäckerei Korn – Brot aus Bielefeld", "Willkommen bei Korn", "#a0522d", "#8b4513",
                         "Merriweather", "Playfair Display", "info@korn.example"):
                self.assertIn(part, prompt)
            # The analysis is kept with the lead in the data file.
            stored = window.invoke("load_state")["ok"]["leads"]["node/1"]["siteInfo"]
            self.assertEqual(stored["title"], "Bäckerei Korn – Brot aus Bielefeld")
        finally:
            window.close()

    def test_failures_fill_error_and_leave_the_rest_empty(self):
        missing = self.site.url("/weg/")
        cases = [
            (missing, empty_record(missing, "Seite antwortet mit 404")),
            ("korn.example", empty_record("", "Ungültige Adresse")),
        ]
        for argument, expected in cases:
            with self.subTest(argument):
                answer = self.window.invoke("analyze_site", {"url": argument})
                self.assertEqual(answer, {"ok": expected})
                self.assertEqual(list(answer["ok"]), KEYS)


if __name__ == "__main__":
    unittest.main()
