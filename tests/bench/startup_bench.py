#!/usr/bin/env python3
"""Start-up benchmark: how long after its start the program's real start view is on the screen, against a
bare WebKitGTK window that shows a trivial page.

Each round starts both programs once, in alternating order, on a private X server (Xvfb), and watches the
whole screen until it has not changed for a while. Two times per start:
  map   the first picture after the empty screen (the window has appeared),
  view  the last new picture (the finished start view).
Welm starts with a data file of a few leads, so its start view is the Today view.

  python3 tests/bench/startup_bench.py [--program build/welm ...] [--rounds 15]

Several --program options (say, a build before and after a change) are started in the same rounds.

Needs gcc, pkg-config, the WebKitGTK and X development files and Xvfb (scripts/install-deps.sh).
"""
import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

LEADS = {
    f"node/{n}": {"id": f"node/{n}", "name": name, "type": "Tischlerei", "address": "Hauptstraße 5, 33602 Bielefeld",
                  "city": "Bielefeld", "phone": "", "email": "", "website": "", "score": score,
                  "reasons": ["Keine Website gefunden"], "status": status, "follow": follow, "price": "", "care": "",
                  "note": "", "wonAt": "", "place": "Bielefeld", "created": 1765000000000, "updated": 1765000000000}
    for n, name, score, status, follow in (
        (1, "Tischlerei Holz", 90, "neu", ""), (2, "Bäckerei Korn", 72, "brief", "2020-01-01"),
        (3, "Friseur Schnitt", 55, "angebot", "2020-01-02"), (4, "Café Süß", 81, "kunde", ""))
}


def build_tools(folder):
    def cc(name, *packages):
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", *packages], check=True,
                               capture_output=True, text=True).stdout.split()
        out = os.path.join(folder, name)
        subprocess.run(["gcc", "-O2", "-I", HERE, "-o", out, os.path.join(HERE, "startup", f"{name}.c"), *flags],
                       check=True)
        return out
    return cc("bare_window", "webkit2gtk-4.1"), cc("screen_watch", "x11", "xext")


def start_x_server():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x960x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    return server, f":{number}"


def nowhere():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return f"http://127.0.0.1:{s.getsockname()[1]}"


def welm_home(folder):
    home = tempfile.mkdtemp(dir=folder)
    data = os.path.join(home, ".local/share/de.pemko.welm")
    os.makedirs(data)
    with open(os.path.join(data, "welm.json"), "w") as f:
        json.dump({"leads": LEADS, "settings": {"name": "Mara Winter"}, "searches": []}, f, ensure_ascii=False)
    return home


def watch(watcher, command, env, settle_ms):
    out = subprocess.run([watcher, str(settle_ms), "20000", *command], env=env, check=True,
                         capture_output=True, text=True).stdout
    frames = json.loads(out)["frames"]
    if not frames:
        raise RuntimeError(f"nothing appeared: {command}")
    return frames[0][0], frames[-1][0], len(frames)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", action="append", help="a Welm executable (default build/welm); repeatable")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--settle-ms", type=int, default=2500, help="unchanged screen that ends a start")
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="welm-startup-")
    server = None
    try:
        bare, watcher = build_tools(folder)
        server, display = start_x_server()
        base = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1")
        base.pop("WAYLAND_DISPLAY", None)
        programs = [os.path.abspath(p) for p in (args.program or [os.path.join(ROOT, "build", "welm")])]
        names = ["bare"] + [f"welm{i + 1}" if len(programs) > 1 else "welm" for i in range(len(programs))]
        times = {name: [] for name in names}
        for round_number in range(args.rounds):
            order = names if round_number % 2 == 0 else names[::-1]
            for name in order:
                if name == "bare":
                    env = dict(base, HOME=tempfile.mkdtemp(dir=folder))
                    command = [bare]
                else:
                    home = welm_home(folder)
                    address = nowhere()
                    env = dict(base, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
                               XDG_CONFIG_HOME=os.path.join(home, ".config"), WELM_OVERPASS_ORIGINS=address,
                               WELM_PHOTON_ORIGIN=address, WELM_RELEASE_ORIGIN=address)
                    command = [programs[names.index(name) - 1]]
                mapped, view, frames = watch(watcher, command, env, args.settle_ms)
                times[name].append((mapped, view))
                print(f"round {round_number + 1:2d} {name:5s}  map {mapped:7.1f} ms  view {view:7.1f} ms"
                      f"  ({frames} pictures)", file=sys.stderr)
        print(f"median of {args.rounds} interleaved starts")
        bare_view = statistics.median(v for _, v in times["bare"])
        for name in names:
            mapped = statistics.median(m for m, _ in times[name])
            view = statistics.median(v for _, v in times[name])
            label = name if name == "bare" else f"{name} ({programs[names.index(name) - 1]})"
            print(f"  {label}: window maps {mapped:7.1f} ms, start view {view:7.1f} ms,"
                  f" {view / bare_view:.2f} x bare")
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
