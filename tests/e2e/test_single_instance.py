"""One window per data folder: a second start on the same folder brings the first window to the front and ends,
with or without a session bus; starts on other folders run side by side. Where the lock file cannot be taken, no
copy runs, and the user is told why and what to do."""
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import subprocess
import unittest

import welm_driver
from welm_driver import WelmWindow, wait_for

DOCUMENT = {"leads": {}, "settings": {"name": "Erste Kopie"}, "searches": []}


class SessionBus:
    """A private session bus for the test, as a desktop session has one."""

    def __init__(self):
        if not shutil.which("dbus-daemon"):
            raise AssertionError("dbus-daemon is missing: scripts/install-deps.sh installs it "
                                 "(Debian package dbus-daemon)")
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()


def program_of(window):
    """The process id of the program the window's driver started."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat", encoding="utf-8") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == window.driver.pid:
                return int(entry)
    raise AssertionError("the window's program is not running")


class X11Stack:
    """Top-level windows of the X server in stacking order, by the process that made them."""

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x

    def top_position(self, pid):
        """The highest stacking position among the process's top-level windows (larger is further up)."""
        x = self.x
        display = x.XOpenDisplay(None)
        try:
            pid_atom = x.XInternAtom(display, b"_NET_WM_PID", 0)
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            # Children come bottom first, top last.
            x.XQueryTree(display, x.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                         ctypes.byref(children), ctypes.byref(count))
            position = -1
            for i in range(count.value):
                kind, size_format, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
                data = ctypes.POINTER(ctypes.c_ubyte)()
                if x.XGetWindowProperty(display, children[i], pid_atom, 0, 1, 0, 0, ctypes.byref(kind),
                                        ctypes.byref(size_format), ctypes.byref(items), ctypes.byref(after),
                                        ctypes.byref(data)) == 0 and data:
                    if items.value == 1 and ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] == pid:
                        position = i
                    x.XFree(data)
            if children:
                x.XFree(children)
            return position
        finally:
            x.XCloseDisplay(display)


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def other_copy_on(window, than):
    """The process id of another running copy of the program on the window's home folder, or None."""
    marker = f"HOME={window.home}".encode() + b"\0"
    program = os.path.realpath(welm_driver.PROGRAM)
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) != than and not ended(int(entry)):
            try:
                if os.path.realpath(f"/proc/{entry}/exe") != program:
                    continue
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker in f.read():
                        return int(entry)
            except OSError:
                continue
    return None


def end_process(pid):
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass


def start(home, bus_address=None, data_home=None):
    """Starts the program on the home folder's data folder (or the one under `data_home`), as a user would, with its
    own output on a pipe."""
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=data_home or os.path.join(home, ".local/share"),
                       XDG_CONFIG_HOME=os.path.join(home, ".config"), NO_AT_BRIDGE="1")
    environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
    if bus_address:
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus_address
    command = [os.path.abspath(welm_driver.PROGRAM)]
    if os.geteuid() == 0:
        # Root writes into read-only folders; the program runs without that right, as a user does.
        command = ["setpriv", "--inh-caps=-dac_override", "--bounding-set=-dac_override", "--"] + command
    return subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def how_it_ended(process):
    """The exit code and error output of a start that must end by itself."""
    try:
        _, errors = process.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise AssertionError("the start opened a window of its own and kept running") from None
    return process.returncode, errors


def end_if_running(process):
    if process.poll() is None:
        process.kill()
        process.communicate()


def second_start(window, bus_address=None):
    """Starts the program once more on the window's data folder; answers how it ended."""
    return how_it_ended(start(window.home, bus_address))


def crash_a_copy(lock):
    """A copy of the program on the folder ends without any chance to clean up after itself."""
    home = os.path.dirname(os.path.dirname(os.path.dirname(lock)))  # <home>/.local/share/de.pemko.welm.lock
    window = WelmWindow(env={"DBUS_SESSION_BUS_ADDRESS": ""}, home=home)
    try:
        program = program_of(window)
        os.kill(program, signal.SIGKILL)
        wait_for(lambda: ended(program), "the crashed copy to end")
    finally:
        window.close()


def lay_link(lock):
    os.symlink(os.path.join(os.path.dirname(lock), "elsewhere"), lock)


def lay_read_only_folder(lock):
    os.chmod(os.path.dirname(lock), 0o555)


# What lies at the lock path (beside the data folder) before the program starts; for the
# last ones, the words of the German text that tells the user why no copy runs.
LOCK_PATH_CASES = [
    ("no lock file yet", lambda lock: None, None),
    ("the lock file of a copy that crashed", crash_a_copy, None),
    ("a folder", os.mkdir, ["liegt ein Ordner", "Bitte diesen Ordner entfernen"]),
    ("a symbolic link", lay_link, ["liegt eine Verknüpfung (symbolischer Link)", "Bitte diese Verknüpfung entfernen"]),
    ("a read-only folder", lay_read_only_folder, ["ist schreibgeschützt", "Bitte Schreibrechte für diesen Ordner"]),
]


class SingleInstanceTest(unittest.TestCase):
    def keeps_saving(self, window):
        self.assertEqual(window.invoke("save_state", {"data": DOCUMENT}), {"ok": None})
        self.assertEqual(window.invoke("load_state"), {"ok": DOCUMENT})

    def test_a_second_start_on_the_same_folder_brings_the_first_to_the_front_and_ends(self):
        bus = SessionBus()
        self.addCleanup(bus.close)
        first = WelmWindow(env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        self.addCleanup(first.close)
        # Another folder on the same bus is another program: it starts and covers the first window.
        other = WelmWindow(env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        self.addCleanup(other.close)
        stack = X11Stack()
        first_pid, other_pid = program_of(first), program_of(other)
        self.assertLess(stack.top_position(first_pid), stack.top_position(other_pid))

        code, errors = second_start(first, bus.address)
        self.assertEqual(code, 0, errors)
        wait_for(lambda: stack.top_position(first_pid) > stack.top_position(other_pid),
                 "the first window to come to the front")
        self.keeps_saving(first)
        self.keeps_saving(other)

    def test_a_restart_is_no_second_start(self):
        # The restarted program starts while the old one is still ending, and must not end itself.
        bus = SessionBus()
        self.addCleanup(bus.close)
        first = WelmWindow(env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        self.addCleanup(first.close)
        old = program_of(first)
        try:
            first.script("window.__SHELL__.process.relaunch(); return true;")
        except welm_driver.WebDriverError:
            pass  # the program may end before the driver hears back
        wait_for(lambda: ended(old), "the old program to end")
        replacement = []
        wait_for(lambda: replacement.append(other_copy_on(first, old)) or replacement[-1], "the restarted program")
        self.addCleanup(end_process, replacement[-1])
        # It chooses the web engine's painter anew, as a start by the user does.
        with open(f"/proc/{replacement[-1]}/environ", "rb") as f:
            self.assertNotIn(b"WEBKIT_SKIA_ENABLE_CPU_RENDERING=", f.read())
        stack = X11Stack()
        wait_for(lambda: stack.top_position(replacement[-1]) >= 0, "the restarted program's window")
        # It owns the folder now: another start hands over to it and ends.
        code, errors = second_start(first, bus.address)
        self.assertEqual(code, 0, errors)
        self.assertFalse(ended(replacement[-1]))

    def test_every_name_of_the_folder_leads_to_the_same_copy(self):
        # <home>/a/de.pemko.welm links to <home>/b/de.pemko.welm: the first start goes through the link, the second
        # names the folder itself.
        for label, with_bus in [("with a session bus", True), ("without a session bus", False)]:
            with self.subTest(label):
                home = welm_driver.scratch_dir("welm-home-")
                through_link, itself = os.path.join(home, "a"), os.path.join(home, "b")
                os.makedirs(through_link)
                os.makedirs(os.path.join(itself, "de.pemko.welm"))
                os.symlink(os.path.join(itself, "de.pemko.welm"), os.path.join(through_link, "de.pemko.welm"))
                bus_address = ""
                if with_bus:
                    bus = SessionBus()
                    self.addCleanup(bus.close)
                    bus_address = bus.address
                first = WelmWindow(env={"DBUS_SESSION_BUS_ADDRESS": bus_address, "XDG_DATA_HOME": through_link},
                                   home=home)
                self.addCleanup(first.close)
                second = start(home, bus_address, data_home=itself)
                self.addCleanup(end_if_running, second)
                code, errors = how_it_ended(second)
                self.assertEqual(code, 0, errors)
                # With a bus the first copy is asked to come forward; without one the start says why it ends.
                if with_bus:
                    self.assertNotIn("Welm läuft bereits", errors)
                else:
                    self.assertIn(f"Welm läuft bereits mit dem Datenordner {itself}/de.pemko.welm", errors)
                self.keeps_saving(first)
                with open(os.path.join(itself, "de.pemko.welm", "welm.json"), encoding="utf-8") as f:
                    self.assertEqual(json.load(f), DOCUMENT)
                first.close()

    def test_a_data_folder_replaced_by_a_link_while_its_copy_runs_gets_no_second_writer(self):
        # Copy A runs on S and saves; its folder is moved aside and a link to T's folder laid in its place; copy B
        # starts on T and saves. A's next save stays in the folder A found, and B's file is left alone.
        home = welm_driver.scratch_dir("welm-home-")
        s_home, t_home = os.path.join(home, "s"), os.path.join(home, "t")
        os.makedirs(s_home)
        os.makedirs(t_home)
        first = WelmWindow(env={"DBUS_SESSION_BUS_ADDRESS": "", "XDG_DATA_HOME": s_home}, home=home)
        self.addCleanup(first.close)
        self.assertEqual(first.invoke("save_state", {"data": {"copy": "A", "n": 1}}), {"ok": None})
        os.rename(os.path.join(s_home, "de.pemko.welm"), os.path.join(s_home, "aside"))
        os.symlink(os.path.join(t_home, "de.pemko.welm"), os.path.join(s_home, "de.pemko.welm"))

        second = WelmWindow(env={"DBUS_SESSION_BUS_ADDRESS": "", "XDG_DATA_HOME": t_home}, home=home)
        self.addCleanup(second.close)
        self.assertEqual(second.invoke("save_state", {"data": {"copy": "B"}}), {"ok": None})
        t_file = os.path.join(t_home, "de.pemko.welm", "welm.json")
        with open(t_file, "rb") as f:
            written_by_b = f.read()

        self.assertEqual(first.invoke("save_state", {"data": {"copy": "A", "n": 2}}), {"ok": None})
        with open(t_file, "rb") as f:
            self.assertEqual(f.read(), written_by_b)
        self.assertNotIn("welm.json.bak", os.listdir(os.path.dirname(t_file)))
        with open(os.path.join(s_home, "aside", "welm.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f), {"copy": "A", "n": 2})
        self.assertEqual(first.invoke("load_state"), {"ok": {"copy": "A", "n": 2}})
        self.assertEqual(second.invoke("load_state"), {"ok": {"copy": "B"}})

    def test_without_a_session_bus_one_copy_runs_at_most(self):
        for label, lay, told in LOCK_PATH_CASES:
            with self.subTest(label):
                home = welm_driver.scratch_dir("welm-home-")
                share = os.path.join(home, ".local/share")
                os.makedirs(share)
                lock = os.path.join(share, "de.pemko.welm.lock")
                lay(lock)
                if told is None:
                    first = WelmWindow(env={"DBUS_SESSION_BUS_ADDRESS": ""}, home=home)
                    self.addCleanup(first.close)
                    code, errors = second_start(first)
                    self.assertEqual(code, 0, errors)
                    self.assertIn("Welm läuft bereits mit dem Datenordner", errors)
                    self.keeps_saving(first)
                    first.close()
                    continue
                # No copy can take the lock, so no copy can know it is alone: two starts at once both end.
                copies = [start(home), start(home)]
                for copy in copies:
                    self.addCleanup(end_if_running, copy)
                for code, errors in [how_it_ended(copy) for copy in copies]:
                    self.assertEqual(code, 101, errors)
                    self.assertIn("Welm startet nicht.", errors)
                    self.assertIn(f"„{lock}“", errors)
                    for words in told:
                        self.assertIn(words, errors)
                self.assertFalse(os.path.exists(os.path.join(share, "elsewhere")), "a link was followed")


if __name__ == "__main__":
    unittest.main()
