"""The update dialog in the real window: a newer release is downloaded, verified,
installed over the program file and started (refusals: test_update.py).

Uses a build of the program that trusts a key made for the tests, and a small
stand-in program as the new release (see tests/CMakeLists.txt)."""
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import unittest

import welm_driver
from welm_driver import WelmWindow

TEST_PROGRAM = os.environ.get("WELM_UPDATE_TEST_PROGRAM")
TEST_KEY = os.environ.get("WELM_UPDATE_TEST_KEY")
FAKE_RELEASE = os.environ.get("WELM_FAKE_RELEASE")


class ReleaseHost:
    """Serves /latest.json and the package on 127.0.0.1."""

    def __init__(self, files):
        self.files = files
        host = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = host.files.get(self.path)
                if body is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()


def sign(path, key, version="1.0.1"):
    """Signs as a release is signed: the trusted comment names the version and the platform."""
    comment = f"version:{version} platform:linux-x86_64 file:welm-{version}-linux-x86_64"
    subprocess.run(["minisign", "-S", "-s", key, "-m", path, "-t", comment], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(path + ".minisig", encoding="utf-8") as f:
        return f.read()


class UpdateInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Built with the program when minisign is installed; CTest names them. Missing, the test fails.
        paths = (TEST_PROGRAM, TEST_KEY, FAKE_RELEASE)
        if not all(paths) or not all(os.path.exists(p) for p in paths):
            raise AssertionError(f"the update test program, its key and the fake release are needed: {paths}")

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="welm-update-")
        # A user-local install: the program file is the user's to replace.
        self.program = os.path.join(self.folder, "welm")
        shutil.copy2(TEST_PROGRAM, self.program)
        with open(self.program, "rb") as f:
            self.old_bytes = f.read()
        self.package = os.path.join(self.folder, "release")
        shutil.copy2(FAKE_RELEASE, self.package)
        with open(self.package, "rb") as f:
            self.package_bytes = f.read()
        self.mark = os.path.join(self.folder, "started")

    def start(self, signature):
        self.host = ReleaseHost({})
        feed = {"version": "1.0.1", "notes": "Neu:\nschneller", "pub_date": "2026-12-01T00:00:00Z",
                "platforms": {"linux-x86_64": {"url": self.host.origin + "/welm-1.0.1", "signature": signature}}}
        self.host.files.update({"/latest.json": json.dumps(feed).encode(), "/welm-1.0.1": self.package_bytes})
        self.addCleanup(self.host.close)
        previous = welm_driver.PROGRAM
        welm_driver.PROGRAM = self.program
        try:
            self.window = WelmWindow(env={"WELM_RELEASE_ORIGIN": self.host.origin, "WELM_RELEASE_MARK": self.mark})
        finally:
            welm_driver.PROGRAM = previous
        self.addCleanup(self.window.close)
        # The dialog opens by itself shortly after start-up.
        self.window.wait_until("const d = document.getElementById('update'); return !!d && d.open;")
        self.assertEqual(self.window.script("return document.getElementById('update-title').textContent"),
                         "Welm 1.0.1 ist da")
        self.window.script("document.getElementById('update-go').click(); return true;")

    def test_verified_release_is_installed_and_started(self):
        self.start(sign(self.package, TEST_KEY))
        deadline_check = "return document.getElementById('update-status').className.includes('error')"
        # The restart starts the replaced program file: the stand-in notes it ran.
        for _ in range(600):
            if os.path.exists(self.mark):
                break
            try:
                if self.window.script(deadline_check):
                    self.fail(self.window.script("return document.getElementById('update-status').textContent"))
            except welm_driver.WebDriverError:
                pass  # the old program has ended
            threading.Event().wait(0.05)
        with open(self.mark, encoding="utf-8") as f:
            self.assertEqual(f.read(), "started --automation")
        with open(self.program, "rb") as f:
            self.assertEqual(f.read(), self.package_bytes)
        self.assertTrue(os.access(self.program, os.X_OK))

    def test_an_older_release_offered_as_newer_is_refused(self):
        # The feed offers 1.0.1, but the package's signature vouches for 1.0.0 only.
        self.start(sign(self.package, TEST_KEY, version="1.0.0"))
        self.window.wait_until("return document.getElementById('update-status').className.includes('error')")
        self.assertEqual(self.window.text("#update-status"),
                         "Update fehlgeschlagen: Signierte Version 1.0.0 ist nicht die angebotene 1.0.1 – "
                         "nichts installiert. Lade es auf welm.pemko.de/download herunter.")
        with open(self.program, "rb") as f:
            self.assertEqual(f.read(), self.old_bytes)
        self.assertFalse(os.path.exists(self.mark))


if __name__ == "__main__":
    unittest.main()
