"""Drives the real Welm window through WebKitWebDriver (W3C WebDriver over HTTP)."""
import atexit
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

PROGRAM = os.environ.get("WELM_PROGRAM", "build/welm")
DRIVER = os.environ.get("WELM_WEBDRIVER", "WebKitWebDriver")


def scratch_dir(prefix):
    """A temporary folder, removed when the test run ends (kept when WELM_E2E_KEEP is set, for a look)."""
    path = tempfile.mkdtemp(prefix=prefix)
    if not os.environ.get("WELM_E2E_KEEP"):
        atexit.register(shutil.rmtree, path, True)
    return path


def wait_for(condition, what="a condition", timeout=30, interval=0.05):
    """Polls a condition on this side (a file on disk, another process) until it holds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# WebDriver's codes of the keys without a character.
KEY_TAB = "\ue004"
KEY_ENTER = "\ue007"
KEY_ESCAPE = "\ue00c"
KEY_UP = "\ue013"
KEY_DOWN = "\ue015"
KEY_ALT = "\ue00a"
KEY_SPACE = "\ue00d"
KEY_PAGE_UP = "\ue00e"
KEY_PAGE_DOWN = "\ue00f"
KEY_END = "\ue010"
KEY_HOME = "\ue011"
KEY_F4 = "\ue034"


class WebDriverError(Exception):
    pass


class WelmWindow:
    """One running program with its window, in a private home folder."""

    def __init__(self, env=None, home=None):
        self.home = home or scratch_dir("welm-home-")
        environment = dict(os.environ)
        environment.update({"HOME": self.home, "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
                            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"), "NO_AT_BRIDGE": "1"})
        # Tests never reach the real services: unless a test names its own, every outside
        # service points at a local port on which nothing listens.
        nowhere = f"http://127.0.0.1:{free_port()}"
        for name in ("WELM_OVERPASS_ORIGINS", "WELM_PHOTON_ORIGIN", "WELM_RELEASE_ORIGIN"):
            environment[name] = nowhere
        environment.update(env or {})
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": os.path.abspath(PROGRAM), "args": ["--automation"]}}}}
        # Very rarely (about once in hundreds of starts, seen only under load) the driver's
        # session never comes up; such a start is ended whole and tried again.
        for attempt in range(1, 4):
            try:
                self._start(environment, caps)
                return
            except BaseException as error:
                # A window that never came up must not leave its driver or program running.
                self.close()
                if attempt == 3 or not isinstance(error, (WebDriverError, OSError)):
                    raise

    def _start(self, environment, caps):
        self.port = free_port()
        # The driver's and the program's output, for a look after a failure.
        self.log_path = os.path.join(scratch_dir("welm-log-"), "webdriver.log")
        with open(self.log_path, "wb") as log:
            # A process group of its own: closing ends the driver, the program and its helpers.
            self.driver = subprocess.Popen([DRIVER, f"--port={self.port}", "--host=127.0.0.1"], env=environment,
                                           stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        self.session = None
        self._wait_for_driver()
        self.session = self._request("POST", "/session", caps, timeout=45)["sessionId"]
        self.wait_until("return document.readyState === 'complete' && !!window.__SHELL__")

    def _wait_for_driver(self):
        # Poll the port: the driver is ready once it accepts connections.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.05)
        raise WebDriverError("WebKitWebDriver did not start")

    def _request(self, method, path, body=None, timeout=120):
        data = json.dumps(body if body is not None else {}).encode() if method == "POST" else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise WebDriverError(error.read().decode(errors="replace")) from None

    def script(self, source, *args):
        return self._request("POST", f"/session/{self.session}/execute/sync", {"script": source, "args": list(args)})

    def set_script_timeout(self, seconds):
        """How long an asynchronous script may take before the driver gives up on it (30 s at first)."""
        self._request("POST", f"/session/{self.session}/timeouts", {"script": int(seconds * 1000)})

    def async_script(self, source, *args):
        """`source` gets its arguments and calls the last one, `done`, with the result."""
        return self._request("POST", f"/session/{self.session}/execute/async", {"script": source, "args": list(args)})

    def invoke(self, command, args=None):
        """Calls a command through the page's bridge: {"ok": value} or {"err": text}.

        The answer travels as JSON text: the driver's own transfer of objects does not keep key order."""
        return json.loads(self.async_script(
            "const [cmd, args, done] = arguments;"
            "window.__SHELL__.core.invoke(cmd, args).then((ok) => done(JSON.stringify({ok})),"
            " (err) => done(JSON.stringify({err})));",
            command, args if args is not None else {}))

    def wait_until(self, condition, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            try:
                if self.script(condition):
                    return
            except WebDriverError:
                pass
            if time.monotonic() > deadline:
                raise WebDriverError(f"timed out waiting for: {condition} (driver log: {self.log_path})")
            time.sleep(0.05)

    @property
    def data_home(self):
        return os.path.join(self.home, ".local/share")

    @property
    def data_file_path(self):
        return os.path.join(self.data_home, "de.pemko.welm", "welm.json")

    def element(self, css):
        """The W3C element reference of the first element matching `css`."""
        found = self._request("POST", f"/session/{self.session}/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def click(self, css):
        """Clicks the element as a user would (scrolled into view, real pointer events)."""
        self._request("POST", f"/session/{self.session}/element/{self.element(css)}/click", {})

    def type_text(self, css, text, clear=True):
        element = self.element(css)
        if clear:
            self._request("POST", f"/session/{self.session}/element/{element}/clear", {})
        self._request("POST", f"/session/{self.session}/element/{element}/value", {"text": text})

    def keys(self, *keys):
        """Presses and lets go of each key in turn, as the keyboard does (WebDriver key actions; KEY_* above).

        A tuple is a combination: its keys go down in order and come up in reverse, (KEY_ALT, KEY_UP) is Alt+Up."""
        actions = []
        for key in keys:
            held = key if isinstance(key, tuple) else (key,)
            actions += [{"type": "keyDown", "value": k} for k in held]
            actions += [{"type": "keyUp", "value": k} for k in reversed(held)]
        self._request("POST", f"/session/{self.session}/actions",
                      {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self._request("DELETE", f"/session/{self.session}/actions")

    def text(self, css):
        return self.script("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)

    def screenshot(self, path):
        import base64
        png = self._request("GET", f"/session/{self.session}/screenshot")
        with open(path, "wb") as f:
            f.write(base64.b64decode(png))

    def close(self):
        if self.session is not None:
            try:
                self._request("DELETE", f"/session/{self.session}", timeout=30)
            except Exception:
                pass
            self.session = None
        # The driver ends its program; whatever is left of the group goes with SIGKILL.
        try:
            os.killpg(self.driver.pid, signal.SIGTERM)
            self.driver.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
        try:
            os.killpg(self.driver.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.driver.wait()
