#!/usr/bin/env python3
"""Site analysis in the real window: how far `analyze_site` raises the program's peak resident memory
(VmHWM, the whole process: the analysis, its answer's text and reply, and the web view's own copies of
the reply on its way to the page), for pages of 31 MiB of a few shapes, one analysis and eight at once.

Each figure comes from a window of its own: the same analyses of a small page of that shape first, then
the peak set back to the resident memory of the moment and the large pages analysed; the rise is the peak
above that. x_text is the rise against the text page's with as many analyses at once.

  xvfb-run -a python3 tests/bench/site_window_memory.py [--program build/welm] [--rounds 2] [SHAPE ...]

Needs WebKitWebDriver and Xvfb (scripts/install-deps.sh). The pages come from a local server.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

MIB = 1 << 20
PAGE_BYTES = 31 * MIB
WARM_UP_BYTES = 64 << 10

# The text page first: the others are measured against it.
SHAPES = {
    "text": ("<html><body><p>", "</p></body></html>"),
    "img_src": ("<img src='", "'>"),
    "img_logo": ("<img alt='Logo' src='", "'>"),
    "meta_og_image": ("<meta property='og:image' content='", "'>"),
    "social_link": ("<a href='https://www.facebook.com/", "'>x</a>"),
    "title": ("<title>", "</title>"),
    "style_element": ("<style>p{color:#c0392b}", "</style>"),
}

ANALYSES = """
const [urls, done] = arguments;
Promise.all(urls.map((url) => window.__SHELL__.core.invoke('analyze_site', { url }))).then(
  (answers) => done(answers.map((answer) => answer.error)), (err) => done(String(err)));
"""


def page(shape, size):
    before, after = SHAPES[shape]
    return (before + "a" * (size - len(before) - len(after)) + after).encode()


def program_pid(window):
    """The program the driver started for this window."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.basename(os.readlink(f"/proc/{entry}/exe")) == "welm" and os.getsid(int(entry)) == window.driver.pid:
                return int(entry)
        except OSError:
            pass
    raise RuntimeError("the program of the window was not found")


def status_bytes(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key):
                return int(line.split()[1]) * 1024
    raise RuntimeError(f"{key} missing")


def rise(site, shape, at_once):
    from welm_driver import WelmWindow
    window = WelmWindow()
    try:
        pid = program_pid(window)
        window.set_script_timeout(600)
        errors = window.async_script(ANALYSES, [site.url(f"/{shape}/small/")] * at_once)
        if errors != [""] * at_once:
            raise RuntimeError(f"{shape}: {errors}")
        before = status_bytes(pid, "VmRSS:")
        with open(f"/proc/{pid}/clear_refs", "w") as clear:
            clear.write("5")  # the peak starts again from here
        errors = window.async_script(ANALYSES, [site.url(f"/{shape}/")] * at_once)
        if errors != [""] * at_once:
            raise RuntimeError(f"{shape}: {errors}")
        return status_bytes(pid, "VmHWM:") - before
    finally:
        window.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default="build/welm")
    parser.add_argument("--rounds", type=int, default=2, help="windows per figure; the highest rise counts")
    parser.add_argument("shapes", nargs="*", default=list(SHAPES))
    options = parser.parse_args()
    os.environ["WELM_PROGRAM"] = options.program
    from fake_services import FakeServer, Reply

    routes = {}
    for shape in SHAPES:
        routes[f"/{shape}/"] = Reply(200, page(shape, PAGE_BYTES))
        routes[f"/{shape}/small/"] = Reply(200, page(shape, WARM_UP_BYTES))
    site = FakeServer(routes)
    text = {}
    try:
        shapes = ["text"] + [shape for shape in options.shapes if shape != "text"]
        for shape in shapes:
            for at_once in (1, 8):
                rises = [rise(site, shape, at_once) for _ in range(options.rounds)]
                highest = max(rises)
                text.setdefault(at_once, highest)
                print(f"{shape:15s} {at_once}  growth_MiB {highest / MIB:7.1f}  x_text {highest / text[at_once]:5.2f}"
                      f"  (each window: {', '.join(f'{r / MIB:.1f}' for r in rises)})", flush=True)
    finally:
        site.close()


if __name__ == "__main__":
    main()
