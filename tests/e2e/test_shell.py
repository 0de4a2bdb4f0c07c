"""The window, its page and the bridge, driven as a user's page would use them."""
import os
import unittest

from welm_driver import WelmWindow, scratch_dir, wait_for


class ShellTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.window = WelmWindow()

    @classmethod
    def tearDownClass(cls):
        cls.window.close()

    def test_platform_names_this_build(self):
        self.assertEqual(self.window.invoke("platform"), {"ok": "linux"})

    def test_unknown_command_is_rejected_with_the_shells_text(self):
        self.assertEqual(self.window.invoke("Platform"), {"err": "Command Platform not found"})

    def test_page_comes_from_the_own_origin(self):
        self.assertEqual(self.window.script("return location.href"), "welm://localhost/index.html")
        self.assertEqual(self.window.script("return document.title"), "Welm")

    def test_inline_script_is_blocked_by_the_policy(self):
        # A script let through runs as it is inserted; a refused one is reported by an event afterwards.
        outcome = self.window.async_script(
            "const done = arguments[0]; window.__inlineRan = false;"
            "const s = document.createElement('script'); s.textContent = 'window.__inlineRan = true;';"
            "s.addEventListener('securitypolicyviolation',"
            " (event) => done({refused: event.blockedURI, ran: window.__inlineRan}), {once: true});"
            "document.head.appendChild(s);"
            "if (window.__inlineRan) done({refused: null, ran: true});")
        self.assertEqual(outcome, {"refused": "inline", "ran": False})

    def test_page_is_served_with_the_policy(self):
        policy = self.window.async_script(
            "const done = arguments[0];"
            "fetch('/index.html').then((r) => done(r.headers.get('content-security-policy')), (e) => done(String(e)));")
        for directive in ("default-src 'self'", "script-src 'self'", "style-src 'self' 'unsafe-inline'",
                          "img-src 'self' data:", "font-src 'self'", "connect-src 'self' ipc:"):
            self.assertIn(directive, policy)

    def test_module_from_the_own_origin_runs(self):
        loaded = self.window.async_script(
            "const done = arguments[0]; import('/app.js').then(() => done(true), (e) => done(String(e)));")
        self.assertTrue(loaded)

    def test_unknown_asset_answers_404(self):
        status = self.window.async_script(
            "const done = arguments[0]; fetch('/nothing.html').then((r) => done(r.status), (e) => done(String(e)));")
        self.assertEqual(status, 404)

    def test_opener_refuses_a_file_url(self):
        result = self.window.async_script(
            "const done = arguments[0];"
            "window.__SHELL__.opener.openUrl('file:///etc/hostname').then(() => done('opened'), (e) => done(String(e)));")
        self.assertNotEqual(result, "opened")

    def test_version(self):
        version = self.window.async_script(
            "const done = arguments[0]; window.__SHELL__.app.getVersion().then(done);")
        self.assertEqual(version, "1.0.0")

    def test_page_cannot_navigate_away(self):
        self.window.script("location.href = 'https://example.invalid/'; return true;")
        self.window.wait_until("return document.readyState === 'complete'")
        self.assertEqual(self.window.script("return location.href"), "welm://localhost/index.html")

    def test_a_link_to_another_path_of_the_own_origin_is_not_followed(self):
        # Only the page itself may be shown: a click on such a link left the window on "Not Found".
        start = "welm://localhost/index.html"
        self.addCleanup(self.window.script, f"if (location.href !== '{start}') location.href = '{start}'; return true;")
        for path in ("/nothing.html", "/style.css", "/index.html?neu"):
            with self.subTest(path=path):
                self.window.script(
                    "window.__stayed = true; const a = document.createElement('a'); a.id = 'own-link';"
                    "a.href = arguments[0]; a.textContent = 'Weiter';"
                    "a.style.cssText = 'position:fixed;top:0;left:0;z-index:2147483647;padding:20px;background:#fff';"
                    "document.body.appendChild(a); return true;", path)
                self.window.click("#own-link")
                self.window.wait_until("return document.readyState === 'complete'")
                self.assertEqual(self.window.script("return location.href"), start)
                self.assertTrue(self.window.script("return window.__stayed === true"), "the page was not reloaded")
                self.window.script("document.getElementById('own-link').remove(); return true;")

    def test_missing_argument_is_rejected(self):
        result = self.window.invoke("audit_sites", {})
        self.assertEqual(result, {"err": "invalid args `urls` for command `audit_sites`: "
                                         "command audit_sites missing required key urls"})


class OpenedLinkTest(unittest.TestCase):
    """A link opens in the user's default browser, which gets the environment Welm was started with."""

    def test_the_browser_gets_no_painter_choice_of_the_window(self):
        home = scratch_dir("welm-home-")
        seen = os.path.join(home, "browser-saw")
        browser = os.path.join(home, "browser.sh")
        with open(browser, "w") as f:
            f.write(f'#!/bin/sh\n{{ env; echo "opened $1"; }} > "{seen}.part" && mv "{seen}.part" "{seen}"\n')
        os.chmod(browser, 0o755)
        os.makedirs(os.path.join(home, ".local/share/applications"))
        with open(os.path.join(home, ".local/share/applications/test-browser.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Testbrowser\nExec={browser} %u\n"
                    "MimeType=x-scheme-handler/https;\n")
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config/mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n")
        window = WelmWindow(home=home)
        try:
            opened = window.async_script(
                "const done = arguments[0]; window.__SHELL__.opener.openUrl('https://example.de/')"
                ".then(() => done(true), (e) => done(String(e)));")
            self.assertTrue(opened)
            wait_for(lambda: os.path.exists(seen), "the browser to be started")
            with open(seen) as f:
                lines = f.read().splitlines()
            self.assertIn("opened https://example.de/", lines)
            # Without a GPU the window chose the engine's CPU painter for itself, not for other programs.
            self.assertEqual([line for line in lines if line.startswith("WEBKIT_SKIA_ENABLE_CPU_RENDERING=")], [])
        finally:
            window.close()


if __name__ == "__main__":
    unittest.main()
