"""Website audit through the real window: one `audit` event per URL, all before the command's answer."""
import json
import time
import unittest

from fake_services import FakeServer, Reply, html_reply
from welm_driver import WelmWindow

VIEWPORT = '<meta name="viewport" content="width=device-width, initial-scale=1">'


def page(head, body):
    return html_reply(f"<!doctype html><html><head><title>Betrieb</title>{head}</head><body>{body}</body></html>")


def sites(year):
    old = year - 5
    return {
        "/plain/": page("", "<h1>Tischlerei Holz</h1><p>Seit 1990 in Bielefeld.</p>"),
        "/moved": Reply(301, "", headers={"Location": "/plain/"}),
        "/missing/": Reply(404, "<h1>Not Found</h1>"),
        "/parked/": page(VIEWPORT, "<h1>This domain is for sale!</h1>"),
        "/old/": page(VIEWPORT + '<meta name="generator" content="WordPress 5.8.2">',
                      f"<footer>© 2012 - {old} Bäckerei Korn</footer>"),
    }


# Collects every `audit` event from the moment before the call until the call's answer.
AUDIT_SCRIPT = """
const [urls, done] = arguments;
const events = [];
window.__SHELL__.event.listen('audit', (event) => events.push(event.payload)).then((stop) => {
  window.__SHELL__.core.invoke('audit_sites', { urls }).then(
    (answer) => { const seen = JSON.stringify(events); stop(); done(`{"answer":${JSON.stringify(answer)},"events":${seen}}`); },
    (err) => { stop(); done(JSON.stringify({ err })); });
});
"""


class AuditTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.year = time.localtime().tm_year
        cls.site = FakeServer(sites(cls.year))
        cls.window = WelmWindow()

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        cls.site.close()

    def audit(self, urls):
        return json.loads(self.window.async_script(AUDIT_SCRIPT, urls))

    def test_every_event_arrives_before_the_answer_with_its_score_and_reasons(self):
        url = self.site.url
        expected = [
            {"url": url("/plain/"), "score": 65,
             "reasons": ["Nicht fürs Handy gebaut", "Keine Verschlüsselung (kein https)"]},
            # Listed twice: audited twice.
            {"url": url("/plain/"), "score": 65,
             "reasons": ["Nicht fürs Handy gebaut", "Keine Verschlüsselung (kein https)"]},
            # The event names the address as passed, not where the redirect led.
            {"url": url("/moved"), "score": 65,
             "reasons": ["Nicht fürs Handy gebaut", "Keine Verschlüsselung (kein https)"]},
            {"url": url("/missing/"), "score": 85, "reasons": ["Startseite nicht gefunden (404)"]},
            {"url": url("/parked/"), "score": 85, "reasons": ["Baustelle oder geparkte Domain"]},
            {"url": url("/old/"), "score": 65,
             "reasons": ["Keine Verschlüsselung (kein https)", f"Wirkt veraltet (© {self.year - 5})",
                         "Veraltetes WordPress (5.8)"]},
            {"url": "", "score": 90, "reasons": ["Website nicht erreichbar"]},
        ]
        urls = [e["url"] for e in expected]

        result = self.audit(urls)

        self.assertEqual(result["answer"], len(urls))
        by_url = lambda e: (e["url"], e["score"], e["reasons"])
        self.assertEqual(sorted(result["events"], key=by_url), sorted(expected, key=by_url))
        for event in result["events"]:
            self.assertEqual(list(event), ["url", "score", "reasons"])
        self.assertEqual(len(self.site.requests_to("/plain/")), 3, "twice listed, once redirected to")

    def test_an_empty_list_answers_zero_without_events(self):
        self.assertEqual(self.audit([]), {"answer": 0, "events": []})


if __name__ == "__main__":
    unittest.main()
