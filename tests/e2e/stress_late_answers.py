"""Answers that come long after their message, round after round, must not bring the window down.

Each round audits twelve addresses, with a listener for `audit` registered again, then analyses
one site, alternating a quick site and one that drips its page until the client's time limit.
An answer given after the engine has idled that long once crashed the window within a few rounds.

WELM_STRESS_MINUTES=30 runs the rounds for that long instead of the few a test run takes."""
import json
import os
import socket
import threading
import time
import unittest

from fake_services import FakeServer, html_reply
from welm_driver import WelmWindow

ROUNDS = 4
ADDRESSES = 12

ROUND_SCRIPT = """
const [urls, site, done] = arguments;
const events = [];
window.__SHELL__.event.listen('audit', (event) => events.push(event.payload)).then((stop) =>
  window.__SHELL__.core.invoke('audit_sites', { urls })
    .then((audited) => window.__SHELL__.core.invoke('analyze_site', { url: site })
      .then((record) => ({ audited, events: events.length, error: record.error })))
    .finally(stop))
  .then((result) => done(JSON.stringify({ ok: result })), (err) => done(JSON.stringify({ err: String(err) })));
"""


class DrippingSite:
    """Answers every request with a head and then one byte of body now and then, never finishing."""

    def __init__(self):
        self._stop = threading.Event()
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.origin = f"http://127.0.0.1:{self._listener.getsockname()[1]}"
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self._stop.is_set():
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            threading.Thread(target=self._drip, args=(connection,), daemon=True).start()

    def _drip(self, connection):
        with connection:
            try:
                connection.recv(65536)
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000000\r\n\r\n<p>")
                # The pace of a slow server, not a wait for anything.
                while not self._stop.wait(0.5):
                    connection.sendall(b"x")
            except OSError:
                pass

    def close(self):
        self._stop.set()
        self._listener.close()


class LateAnswerStressTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.quick = FakeServer({"/": html_reply("<!doctype html><title>Betrieb</title><h1>Tischlerei</h1>")})
        cls.dripping = DrippingSite()
        cls.window = WelmWindow()
        # A dripping round takes two waves of audits and an analysis, each until the time limit.
        cls.window.set_script_timeout(120)

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        cls.dripping.close()
        cls.quick.close()

    def test_rounds_of_audits_and_analyses_against_quick_and_dripping_sites(self):
        minutes = float(os.environ.get("WELM_STRESS_MINUTES", "0"))
        deadline = time.monotonic() + minutes * 60
        rounds = 0
        while rounds < ROUNDS or time.monotonic() < deadline:
            drip = rounds % 2 == 1
            origin = self.dripping.origin if drip else self.quick.origin
            urls = [f"{origin}/?n={n}" for n in range(ADDRESSES)]
            result = json.loads(self.window.async_script(ROUND_SCRIPT, urls, origin + "/"))
            with self.subTest(round=rounds, dripping=drip):
                self.assertIn("ok", result, result)
                self.assertEqual(result["ok"]["audited"], ADDRESSES)
                self.assertEqual(result["ok"]["events"], ADDRESSES)
                if not drip:
                    self.assertEqual(result["ok"]["error"], "")
            rounds += 1
        if minutes:
            print(f"\n{rounds} rounds in {minutes:g} minutes without a crash", flush=True)
        # Still answering after the last late answer was let go.
        self.assertEqual(self.window.invoke("platform"), {"ok": "linux"})


if __name__ == "__main__":
    unittest.main()
