"""The program's heap stays flat over a day of audits: nothing of a delivered `audit` event is kept.

The heap is read inside the running program by the preloaded heap probe (heap_probe.cpp, built by
CMake; its path comes as WELM_HEAP_PROBE)."""
import json
import os
import unittest

from fake_services import FakeServer, html_reply
from welm_driver import WelmWindow, scratch_dir

PROBE = os.environ.get("WELM_HEAP_PROBE")
ADDRESSES = 140
# Long addresses make each event's payload about a kilobyte, so that a kept event shows
# far above the heap's own ups and downs.
PADDING = "x" * 1000
AUDITS = 16
# The heap is read after each audit. A reading may catch up to some 200 KB still in
# flight, so the lowest of the first three readings (after the first audit, which
# warms up) is compared with the lowest of the last three: ten or more audits apart,
# a kept payload per event would have grown the heap by at least 1.4 MB.
ALLOWED_GROWTH = 512 * 1024

AUDIT_SCRIPT = """
const [urls, done] = arguments;
let events = 0;
window.__SHELL__.event.listen('audit', () => { events += 1; }).then((stop) => {
  window.__SHELL__.core.invoke('audit_sites', { urls }).then(
    (answer) => { stop(); done(JSON.stringify({ answer, events })); },
    (err) => { stop(); done(JSON.stringify({ err })); });
});
"""


class AuditMemoryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Built with the program; CTest names it. Missing, the test fails.
        if not PROBE or not os.path.exists(PROBE):
            raise AssertionError(f"the heap probe is needed (WELM_HEAP_PROBE, as CTest passes it): {PROBE}")
        cls.site = FakeServer({"/betrieb/": html_reply("<!doctype html><title>Betrieb</title><h1>Tischlerei</h1>")})
        cls.probe_dir = scratch_dir("welm-heap-")
        os.mkfifo(os.path.join(cls.probe_dir, "ask"))
        os.mkfifo(os.path.join(cls.probe_dir, "heap"))
        program = os.path.basename(os.environ.get("WELM_PROGRAM", "build/welm"))
        cls.window = WelmWindow(env={"LD_PRELOAD": os.path.abspath(PROBE), "WELM_HEAP_PROBE_PROGRAM": program,
                                     "WELM_HEAP_PROBE_DIR": cls.probe_dir})

    @classmethod
    def tearDownClass(cls):
        cls.window.close()
        cls.site.close()

    def heap_in_use(self):
        with open(os.path.join(self.probe_dir, "ask"), "w") as ask:
            ask.write("?")
        with open(os.path.join(self.probe_dir, "heap")) as heap:
            return int(heap.read())

    def audit(self, urls):
        result = json.loads(self.window.async_script(AUDIT_SCRIPT, urls))
        self.assertEqual(result, {"answer": len(urls), "events": len(urls)})

    def test_the_heap_stays_flat_over_repeated_audits(self):
        urls = [self.site.url(f"/betrieb/?nr={n}&{PADDING}") for n in range(ADDRESSES)]
        readings = []
        for _ in range(AUDITS):
            self.audit(urls)
            readings.append(self.heap_in_use())
        growth = min(readings[-3:]) - min(readings[1:4])
        self.assertLess(growth, ALLOWED_GROWTH, f"heap bytes in use after each audit: {readings}")


if __name__ == "__main__":
    unittest.main()
