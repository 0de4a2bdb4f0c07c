"""Business search and route planning through the real window, against local map and geocoder servers."""
import json
import math
import unittest

from fake_services import (FakeServer, Reply, closed_origin, html_reply, json_reply, node, overpass_elements,
                           photon_place, way)
from welm_driver import WelmWindow

CENTRE = (52.0302, 8.5325)  # lat, lon of the place the geocoder finds


def distance_km(lat1, lon1, lat2, lon2):
    """The haversine distance exactly as the program computes it, operation for operation."""
    k = 0.017453292519943295
    sin_half_lat = math.sin((lat2 - lat1) * k * 0.5)
    sin_half_lon = math.sin((lon2 - lon1) * k * 0.5)
    a = sin_half_lat * sin_half_lat + math.cos(lat1 * k) * math.cos(lat2 * k) * (sin_half_lon * sin_half_lon)
    return 12742.0 * math.asin(math.sqrt(a))


ELEMENTS = [
    node(101, 52.0310, 8.5330, name="Tischlerei Holz", craft="carpenter", website="holz-tischlerei.example",
         phone="+49 521 111", **{"addr:street": "Hauptstraße", "addr:housenumber": "5", "addr:postcode": "33602",
                                 "addr:city": "Bielefeld"}),
    node(102, 52.0320, 8.5300, name="Café Süß", amenity="cafe", website="https://www.facebook.com/cafesuess",
         cuisine="coffee_shop;cake", outdoor_seating="yes"),
    way(201, 52.0200, 8.5325, name="  Friseur Schnitt ", shop="hairdresser", opening_hours="Mo-Fr 09:00-18:00"),
    node(103, 52.0303, 8.5326, name="Kette", brand="Kette", craft="carpenter"),  # a chain: dropped
    node(104, 52.0311, 8.5331, name="Tischlerei Holz", craft="carpenter",  # same name and address: dropped
         **{"addr:street": "Hauptstraße", "addr:housenumber": "5", "addr:postcode": "33602",
            "addr:city": "Bielefeld"}),
    node(105, 52.0250, 8.5400, name="Steuerbüro Zahl", office="tax_advisor", website="http://zahl.example",
         **{"contact:email": "info@zahl.example", "start_date": "1987"}),
]


def business(osm_id, name, type_, lat, lon, category, website="", kind="none", score=None, reasons=(),
             address="", city="", phone="", email="", hours="", facts=()):
    return {"id": osm_id, "name": name, "type": type_, "address": address, "city": city, "phone": phone,
            "email": email, "website": website, "kind": kind, "score": score, "reasons": list(reasons),
            "lat": lat, "lon": lon, "km": distance_km(*CENTRE, lat, lon), "category": category, "hours": hours,
            "facts": list(facts)}


# Sorted: no website (100), social only (90), then the unscored ones nearest first.
EXPECTED_RESULT = {
    "place": "Bielefeld", "lat": CENTRE[0], "lon": CENTRE[1],
    "businesses": [
        business("way/201", "Friseur Schnitt", "Friseur", 52.0200, 8.5325, "beauty", score=100,
                 reasons=["Keine Website gefunden"], hours="Mo-Fr 09:00-18:00"),
        business("node/102", "Café Süß", "Café", 52.0320, 8.5300, "gastro", website="https://www.facebook.com/cafesuess",
                 kind="social", score=90, reasons=["Nur Social Media (facebook.com)"],
                 facts=["Küche: coffee shop, cake", "Außenbereich / Terrasse"]),
        business("node/101", "Tischlerei Holz", "Tischlerei", 52.0310, 8.5330, "handwerk",
                 website="https://holz-tischlerei.example/", kind="site", address="Hauptstraße 5, 33602 Bielefeld",
                 city="Bielefeld", phone="+49 521 111"),
        business("node/105", "Steuerbüro Zahl", "Steuerberatung", 52.0250, 8.5400, "dienst",
                 website="http://zahl.example/", kind="site", email="info@zahl.example", facts=["Gegründet: 1987"]),
    ],
}

QUERY = ('[out:json][timeout:60];('
         'nwr["name"]["craft"](around:2000,52.0302,8.5325);'
         'nwr["name"]["office"](around:2000,52.0302,8.5325);'
         'nwr["name"]["amenity"="driving_school"](around:2000,52.0302,8.5325);'
         ');out center tags;')

# Places the fake geocoder knows, by the text it is asked for.
PLACES = {
    "33602 Bielefeld": photon_place(CENTRE[1], CENTRE[0], name="Bielefeld-Mitte", city="Bielefeld"),
    "Am Bahnhof 1, Bielefeld": photon_place(8.5410, 52.0240, name="Am Bahnhof", city="Bielefeld"),
}


def geocoder(request):
    return json_reply(PLACES.get(request.query["q"][0], {"type": "FeatureCollection", "features": []}))


class SearchTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.photon = FakeServer({"/api/": geocoder})
        cls.first = FakeServer()
        cls.second = FakeServer()
        cls.window = WelmWindow(env={"WELM_PHOTON_ORIGIN": cls.photon.origin,
                                     "WELM_OVERPASS_ORIGINS": f"{cls.first.origin} {cls.second.origin}"})
        cls.refused = WelmWindow(env={"WELM_PHOTON_ORIGIN": cls.photon.origin,
                                      "WELM_OVERPASS_ORIGINS": f"{cls.first.origin} {closed_origin()}"})

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        cls.refused.close()
        for server in (cls.photon, cls.first, cls.second):
            server.close()

    def setUp(self):
        for server in (self.photon, self.first, self.second):
            server.requests.clear()

    def search(self, place="33602 Bielefeld"):
        return self.window.invoke("search", {"place": place, "radius": 2000, "cats": ["dienst", "handwerk"]})

    def test_first_server_failing_falls_over_to_the_second(self):
        self.first.routes["/api/interpreter"] = Reply(504, "<html>Gateway Timeout</html>")
        self.second.routes["/api/interpreter"] = json_reply(overpass_elements(*ELEMENTS))

        answer = self.search()
        self.assertEqual(answer, {"ok": EXPECTED_RESULT})
        self.assertEqual(json.dumps(answer["ok"]), json.dumps(EXPECTED_RESULT), "keys in the record order")

        lookup = self.photon.requests_to("/api/")[0]
        self.assertEqual(lookup.method, "GET")
        self.assertEqual(lookup.target, "/api/?limit=1&lang=de&q=33602+Bielefeld")
        for server in (self.first, self.second):
            sent = server.requests_to("/api/interpreter")[0]
            self.assertEqual(sent.method, "POST")
            self.assertEqual(sent.headers["content-type"], "application/x-www-form-urlencoded")
            self.assertEqual(sent.form(), {"data": [QUERY]})

    def test_a_first_server_that_answers_is_the_only_one_asked(self):
        self.first.routes["/api/interpreter"] = json_reply({"remark": "nichts"})
        self.assertEqual(self.search(), {"ok": {"place": "Bielefeld", "lat": CENTRE[0], "lon": CENTRE[1],
                                                "businesses": []}})
        self.assertEqual(self.second.requests, [])

    def test_failures_of_both_servers_and_of_the_lookup(self):
        # `refused`: the window whose fallback is a closed port, so its connection is refused.
        cases = [
            ("504 then 429", self.window, Reply(504), Reply(429), "Zu viele Anfragen – warte eine Minute."),
            ("503 then refused", self.refused, Reply(503), None, "Datenserver antwortet mit Fehler 503."),
            ("HTML then refused", self.refused, html_reply("<html>Wartung</html>"), None,
             "Datenserver hat ungültig geantwortet."),
        ]
        for name, window, first, second, expected in cases:
            with self.subTest(name):
                self.first.routes["/api/interpreter"] = first
                self.second.routes["/api/interpreter"] = second
                answer = window.invoke("search", {"place": "33602 Bielefeld", "radius": 2000, "cats": ["handwerk"]})
                self.assertEqual(answer, {"err": expected})
        with self.subTest("place not found"):
            self.assertEqual(self.search("Xyzdorf"),
                             {"err": "„Xyzdorf“ nicht gefunden. Versuch es mit Ort und PLZ."})

    def test_route_for_two_stops_without_and_with_home(self):
        stops = [[52.0310, 8.5330], [52.0250, 8.5400]]
        between = distance_km(52.0310, 8.5330, 52.0250, 8.5400)
        self.assertEqual(self.window.invoke("plan_route", {"home": "  ", "stops": stops}), {"ok": {
            "order": [0, 1],
            "url": "https://www.google.com/maps/dir/?api=1&origin=52.031000,8.533000"
                   "&destination=52.025000,8.540000&travelmode=walking",
            "km": between}})
        self.assertEqual(self.photon.requests, [], "a blank home is not looked up")

        # The home lies next to the second stop, so the tour starts there.
        from_home = distance_km(52.0240, 8.5410, 52.0250, 8.5400)
        answer = self.window.invoke("plan_route", {"home": "Am Bahnhof 1, Bielefeld", "stops": stops})
        self.assertEqual(answer, {"ok": {
            "order": [1, 0],
            "url": "https://www.google.com/maps/dir/?api=1&origin=52.024000,8.541000"
                   "&destination=52.031000,8.533000&travelmode=walking&waypoints=52.025000,8.540000",
            "km": from_home + between}})
        self.assertEqual(list(answer["ok"]), ["order", "url", "km"])

        # A home the geocoder does not know plans as without one.
        unknown = self.window.invoke("plan_route", {"home": "Nirgendwo", "stops": stops})
        self.assertEqual(unknown["ok"]["order"], [0, 1])
        self.assertEqual(self.window.invoke("plan_route", {"home": "", "stops": []}),
                         {"err": "Keine Betriebe ausgewählt."})


if __name__ == "__main__":
    unittest.main()
