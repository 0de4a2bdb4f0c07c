"""A user's day in the real window: search, watch the scores arrive, keep the best, and find them again
after the program was closed and started anew."""
import json
import unittest

from fake_services import FakeServer, Reply, html_reply, json_reply, node, overpass_elements, photon_place
from welm_driver import WelmWindow, wait_for

SCREENSHOT = "/tmp/welm-e2e-search-results.png"

VIEWPORT = '<meta name="viewport" content="width=device-width, initial-scale=1">'

SITES = {
    "/holz/": html_reply("<html><head><title>Holz</title></head><body><h1>Tischlerei Holz</h1></body></html>"),
    "/korn/": Reply(404, "<h1>Not Found</h1>"),
    "/zahl/": html_reply(f"<html><head>{VIEWPORT}<title>Zahl</title></head><body>Steuern</body></html>"),
    "/blitz/": html_reply(f"<html><head>{VIEWPORT}</head><body>Website im Aufbau</body></html>"),
}

# Clauses of the trades ticked below, in the order of the trade table.
QUERY = ('[out:json][timeout:60];('
         'nwr["name"]["craft"](around:5000,52.0302,8.5325);'
         'nwr["name"]["amenity"~"^(restaurant|cafe|bar|pub|fast_food|ice_cream|biergarten)$"](around:5000,52.0302,8.5325);'
         'nwr["name"]["shop"~"^(hairdresser|beauty|cosmetics|massage|tattoo|nail_salon)$"](around:5000,52.0302,8.5325);'
         'nwr["name"]["shop"]["shop"!~"^(hairdresser|beauty|cosmetics|massage|tattoo|nail_salon|vacant|kiosk)$"]'
         '(around:5000,52.0302,8.5325);'
         'nwr["name"]["office"](around:5000,52.0302,8.5325);'
         'nwr["name"]["amenity"="driving_school"](around:5000,52.0302,8.5325);'
         ');out center tags;')

ROWS_SCORED = """
const rows = [...document.querySelectorAll('#result-list [data-rid]')];
return rows.length > 0 && rows.every((row) => !row.querySelector('.score.wait'))
  && !document.querySelector('#summary').textContent.includes('Websites geprüft');
"""

ROW_VIEW = """
return [...document.querySelectorAll('#result-list [data-rid]')].map((row) => ({
  id: row.dataset.rid,
  name: row.querySelector('h3').textContent,
  score: row.querySelector('.score').textContent.trim(),
  button: row.querySelector('.actions button:last-of-type').textContent,
}));
"""


def read_document(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


class PageFlowTest(unittest.TestCase):
    def setUp(self):
        self.site = FakeServer(SITES)
        url = self.site.url
        self.elements = [
            node(101, 52.0310, 8.5330, name="Tischlerei Holz", craft="carpenter", website=url("/holz/")),
            node(102, 52.0320, 8.5300, name="Café Süß", amenity="cafe", website="https://www.facebook.com/cafesuess"),
            node(103, 52.0200, 8.5325, name="Friseur Schnitt", shop="hairdresser"),
            node(104, 52.0330, 8.5350, name="Bäckerei Korn", shop="bakery", website=url("/korn/")),
            node(105, 52.0250, 8.5400, name="Steuerbüro Zahl", office="tax_advisor", website=url("/zahl/")),
            node(106, 52.0290, 8.5310, name="Elektro Blitz", craft="electrician", website=url("/blitz/")),
        ]
        bielefeld = photon_place(8.5325, 52.0302, city="Bielefeld")
        nowhere = {"type": "FeatureCollection", "features": []}
        self.photon = FakeServer({"/api/": lambda request: json_reply(
            nowhere if request.query["q"] == ["Xyzdorf"] else bielefeld)})
        self.overpass = FakeServer({"/api/interpreter": json_reply(overpass_elements(*self.elements))})
        self.env = {"WELM_PHOTON_ORIGIN": self.photon.origin, "WELM_OVERPASS_ORIGINS": self.overpass.origin}
        for server in (self.site, self.photon, self.overpass):
            self.addCleanup(server.close)

    def test_search_keep_the_best_and_find_them_after_a_restart(self):
        window = WelmWindow(env=self.env)
        try:
            # No leads yet: the page opens on the search.
            window.wait_until("return !document.querySelector('#view-search').hidden")
            window.type_text("#place", "33602 Bielefeld")
            window.script("document.querySelector('#radius').value = '5000';")
            window.click('#cats input[value="gesundheit"]')  # off
            window.click('#cats input[value="handel"]')  # on
            window.click("#search-btn")

            window.wait_until(ROWS_SCORED)
            window.wait_until("return document.querySelector('#save-top').textContent === 'Top 4 merken'")
            self.assertEqual(self.overpass.requests_to("/api/interpreter")[0].form(), {"data": [QUERY]})
            self.assertEqual(window.text("#summary"), "6 Betriebe · 5 Chancen")
            # Chances from 50 on, best first; equal scores nearest first. The office (30) is hidden.
            self.assertEqual(window.script(ROW_VIEW), [
                {"id": "node/103", "name": "Friseur Schnitt", "score": "100", "button": "Merken"},
                {"id": "node/102", "name": "Café Süß", "score": "90", "button": "Merken"},
                {"id": "node/106", "name": "Elektro Blitz", "score": "85", "button": "Merken"},
                {"id": "node/104", "name": "Bäckerei Korn", "score": "85", "button": "Merken"},
                {"id": "node/101", "name": "Tischlerei Holz", "score": "65", "button": "Merken"},
            ])
            reasons = window.script("return [...document.querySelectorAll('[data-rid=\"node/101\"] li')]"
                                    ".map((li) => li.textContent);")
            self.assertEqual(reasons, ["Nicht fürs Handy gebaut", "Keine Verschlüsselung (kein https)"])
            window.screenshot(SCREENSHOT)

            window.click("#save-top")
            window.wait_until("return document.querySelector('#save-top').disabled")
            self.assertEqual(window.text("#save-top"), "Alle großen Chancen gemerkt")
            window.click('[data-rid="node/101"] [data-save]')
            window.wait_until("return !document.querySelector('[data-rid=\"node/101\"] [data-save]')")
            self.assertEqual([row["button"] for row in window.script(ROW_VIEW)], ["Neu"] * 5)

            wait_for(lambda: len((read_document(window.data_file_path) or {}).get("leads", {})) == 5)
        finally:
            window.close()

        stored = read_document(window.data_file_path)
        self.assertEqual(sorted(stored["leads"]), ["node/101", "node/102", "node/103", "node/104", "node/106"])
        holz = stored["leads"]["node/101"]
        self.assertEqual((holz["status"], holz["score"], holz["place"], holz["website"]),
                         ("neu", 65, "Bielefeld", self.site.url("/holz/")))
        self.assertEqual(stored["leads"]["node/104"]["reasons"], ["Startseite nicht gefunden (404)"])
        self.assertEqual([{k: s[k] for k in ("place", "radius", "cats", "total", "chances")} for s in stored["searches"]],
                         [{"place": "33602 Bielefeld", "radius": 5000,
                           "cats": ["handwerk", "gastro", "beauty", "handel", "dienst"], "total": 6, "chances": 5}])

        again = WelmWindow(env=self.env, home=window.home)
        try:
            # With leads the page opens on Today, which reminds of the five new ones.
            again.wait_until("return !document.querySelector('#view-today').hidden"
                             " && document.querySelector('#due-list').textContent.includes('5 neue Leads warten')")
            self.assertEqual(again.text("#lead-count"), "5")
            again.click('.side nav [data-view="leads"]')
            again.wait_until("return document.querySelectorAll('#lead-list [data-id]').length === 5")
            names = again.script("return [...document.querySelectorAll('#lead-list [data-id] h3')]"
                                 ".map((h) => h.textContent);")
            self.assertEqual(sorted(names), ["Bäckerei Korn", "Café Süß", "Elektro Blitz", "Friseur Schnitt",
                                             "Tischlerei Holz"])
            self.assertEqual(again.script("return document.querySelector('#place').value"), "33602 Bielefeld")
        finally:
            again.close()

    def test_a_failed_search_shows_the_programs_text_and_can_be_repeated(self):
        window = WelmWindow(env=self.env)
        try:
            window.wait_until("return !document.querySelector('#view-search').hidden")
            window.type_text("#place", "Xyzdorf")
            window.click("#search-btn")
            window.wait_until("return document.querySelector('#search-status').classList.contains('error')")
            self.assertEqual(window.text("#search-status"), "„Xyzdorf“ nicht gefunden. Versuch es mit Ort und PLZ.")
            self.assertFalse(window.script("return document.querySelector('#search-btn').disabled"))
            self.assertEqual(self.overpass.requests, [], "no map query without a place")
            self.assertTrue(window.script("return document.querySelector('#result-bar').hidden"))
        finally:
            window.close()


if __name__ == "__main__":
    unittest.main()
