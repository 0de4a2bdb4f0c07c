"""The updater of the real program against a local release host: no offer for the running version, and a
package whose signature this build's key does not accept is refused, leaving the program file as it was."""
import base64
import hashlib
import json
import os
import re
import unittest

from fake_services import FakeServer, Reply, json_reply
from welm_driver import PROGRAM, WelmWindow

PACKAGE = b'#!/bin/sh\necho "Welm 1.0.1 (Testpaket)"\n'

# A well-formed signature of PACKAGE, made with a throw-away key that no build trusts.
FOREIGN_SIGNATURE = """untrusted comment: signature from minisign secret key
RUQgWmbPboIsvFlDWpvR9xVblCUXavWF6KmC/eEJ5mADVkQBynsFFsTAL0Sn5beFFRjP6s3XF8Bqm/Grt6t0/lH5mKhKul95SQ4=
trusted comment: welm 1.0.1 test package
hZCn4O4fpo2/LMtvPvCS1+KEd02RzR+Ml9njgqh24n/o+8ZULDFyHQGQwG7wwza+uWlv6muxrY4nUglgfFYcAA==
"""

REFUSED = "Signatur des Updates ungültig – nichts installiert"


def trusted_key_id():
    """The key id of the public key compiled into the program under test, read from its build settings."""
    cache = os.path.join(os.path.dirname(os.path.abspath(PROGRAM)), "CMakeCache.txt")
    try:
        with open(cache, encoding="utf-8") as f:
            found = re.search(r"^WELM_UPDATE_PUBKEY:STRING=(\S+)$", f.read(), re.MULTILINE)
    except OSError:
        return None
    if not found:
        return None
    key_line = base64.b64decode(found.group(1)).decode().splitlines()[1]
    return base64.b64decode(key_line)[2:10]


def signature_with_key_id(key_id):
    """A signature in minisign's form that names the trusted key but signs nothing: it must fail the check."""
    line = base64.b64encode(b"ED" + key_id + bytes(64)).decode()
    return (f"untrusted comment: signature from minisign secret key\n{line}\n"
            f"trusted comment: version:1.0.1 platform:linux-x86_64\n{base64.b64encode(bytes(64)).decode()}\n")

CHECK_SCRIPT = """
const done = arguments[0];
window.__SHELL__.updater.check().then(
  (offer) => done(JSON.stringify({ ok: offer === null ? null : { version: offer.version, body: offer.body } })),
  (err) => done(JSON.stringify({ err: String(err) })));
"""

INSTALL_SCRIPT = """
const done = arguments[0];
window.__SHELL__.updater.check().then((offer) => {
  if (offer === null) return done(JSON.stringify({ offer: null }));
  const events = [];
  offer.downloadAndInstall((event) => events.push(event)).then(
    () => done(JSON.stringify({ installed: true, events })),
    (err) => done(JSON.stringify({ err: String(err), events })));
}, (err) => done(JSON.stringify({ checkErr: String(err) })));
"""


def feed(version, package_url, signature):
    return {"version": version, "notes": f"Welm {version}: Kleinere Verbesserungen.",
            "pub_date": "2026-12-01T09:00:00Z",
            "platforms": {"linux-x86_64": {"url": package_url, "signature": signature}}}


def program_digest():
    with open(os.path.abspath(PROGRAM), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class UpdateTest(unittest.TestCase):
    def setUp(self):
        self.release = FakeServer({"/welm-1.0.1": Reply(200, PACKAGE, "application/octet-stream")})
        self.addCleanup(self.release.close)
        self.publish(feed("1.0.1", self.release.url("/welm-1.0.1"), FOREIGN_SIGNATURE))
        self.digest = program_digest()
        self.window = WelmWindow(env={"WELM_RELEASE_ORIGIN": self.release.origin})
        self.addCleanup(self.window.close)

    def publish(self, document):
        self.release.routes["/latest.json"] = json_reply(document)

    def check(self):
        return json.loads(self.window.async_script(CHECK_SCRIPT))

    def test_a_signature_of_another_key_is_refused_through_the_dialog(self):
        self.assertEqual(self.check(), {"ok": {"version": "1.0.1", "body": "Welm 1.0.1: Kleinere Verbesserungen."}})
        # The page asks on its own after start-up and offers the version in its dialog.
        window = self.window
        window.wait_until("return document.querySelector('#update').open")
        self.assertEqual(window.text("#update-title"), "Welm 1.0.1 ist da")
        self.assertEqual(window.text("#update-notes"), "Welm 1.0.1: Kleinere Verbesserungen.")
        window.click("#update-go")
        window.wait_until("return document.querySelector('#update-status').classList.contains('error')")
        self.assertEqual(window.text("#update-status"),
                         f"Update fehlgeschlagen: {REFUSED}. Lade es auf welm.pemko.de/download herunter.")
        self.assertEqual(program_digest(), self.digest, "the program file is unchanged")

    def test_signatures_that_do_not_verify_the_package_are_refused(self):
        cases = [("unreadable signature", "keine Signatur")]
        key_id = trusted_key_id()
        if key_id is not None:
            # Names the trusted key, so only checking the downloaded package can refuse it.
            cases.append(("trusted key id, wrong signature", signature_with_key_id(key_id)))
        for name, signature in cases:
            with self.subTest(name):
                self.publish(feed("1.0.1", self.release.url("/welm-1.0.1"), signature))
                self.check()
                result = json.loads(self.window.async_script(INSTALL_SCRIPT))
                self.assertEqual(result.get("err"), REFUSED, result)
                self.assertEqual(program_digest(), self.digest, "the program file is unchanged")
        if key_id is not None:
            self.assertEqual(len(self.release.requests_to("/welm-1.0.1")), 1, "downloaded once, then refused")

    def test_the_running_version_is_no_offer(self):
        self.publish(feed("1.0.0", self.release.url("/welm-1.0.1"), FOREIGN_SIGNATURE))
        self.assertEqual(self.check(), {"ok": None})
        self.assertEqual(self.release.requests_to("/welm-1.0.1"), [])


if __name__ == "__main__":
    unittest.main()
