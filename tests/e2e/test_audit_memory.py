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
WARM_UP_AUDITS = 3
MEASURED_AUDITS = 12
# A kept payload per event would be at least ADDRESSES * MEASURED_AUDITS * 1 KB (1.7 MB).
ALLOWED_GROWTH = 256 * 1024

AUDIT_SCRIPT = """
const [urls, done] = arguments;
let events = 0;
window.__SHELL__.event.listen('audit', () => { events += 1; }).then((stop) => {
  window.__SHELL__.core.invoke('audit_sites', { urls }).then(
    (answer) => { stop(); done(JSON.stringify({ answer, events })); },
    (err) => { stop(); done(JSON.stringify({ err })); });
});
"""


@unittest.skipUnless(PROBE, "needs the heap probe (WELM_HEAP_PROBE), as CTest passes it")
class AuditMemoryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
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
        for _ in range(WARM_UP_AUDITS):
            self.audit(urls)
        before = self.heap_in_use()
        for _ in range(MEASURED_AUDITS):
            self.audit(urls)
        growth = self.heap_in_use() - before
        self.assertLess(growth, ALLOWED_GROWTH, f"the heap grew by {growth} bytes over {MEASURED_AUDITS} audits")


if __name__ == "__main__":
    unittest.main()
