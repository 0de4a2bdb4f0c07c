"""Times the real window with a year of leads (run it through window_bench.sh).

For each size it writes a data file of generated leads and starts build/welm --automation
through WebKitWebDriver several times: the start until the page is ready, split by the page's
own marks (document asked for, its answer read, modules run, first view shown, ready). In the
last window it times a load of the document through the bridge (until the answer's text reaches
the page, the page's JSON.parse of it, the rest until the promise settles) and the page's whole wait
for it, against a bare WebKitGTK window (window/bare_round_trip.cpp) carrying the same text to its
page by the same road in the same run; then prints the
milliseconds until the next frame, and until the screen shows it, for: opening the lead list,
keystrokes in the query field, opening Today; then a save of the whole document (page blocked while it is sent / a `platform` call sent right after it /
the whole save), as the page saves (each unchanged lead's text kept from the save before) and
with the document written whole.
Last, a search of 20,000 businesses against local fake servers: from the back end's answer
to the drawn result list. At the end: each start against the start with the fewest leads.

Figures depend on the machine: compare runs on the same one. Not a test: nothing is asserted.
"""
import datetime
import functools
import json
import os
import random
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from fake_services import FakeServer, Reply, closed_origin, json_reply, node, overpass_elements, photon_place  # noqa: E402
from welm_driver import WelmWindow, scratch_dir  # noqa: E402

SIZES = [int(n) for n in os.environ.get("WELM_BENCH_SIZES", "50 1000 5000").split()]
SEARCH_SIZE = int(os.environ.get("WELM_BENCH_SEARCH", "20000"))
SAVES = 3
REPEATS = 3
STARTS = int(os.environ.get("WELM_BENCH_STARTS", "5"))
LOADS = 5
BARE_ROUNDS = 7
PAIRS = 3
# The bare window is built with the benchmarks, beside the program's tests.
BARE = os.environ.get("WELM_BARE_ROUND_TRIP") or os.path.join(
    os.path.dirname(os.path.abspath(os.environ.get("WELM_PROGRAM", "build/welm"))), "tests", "bare_round_trip")

TRADES = [
    ("Tischlerei", "handwerk", {"craft": "carpenter"}), ("Elektroinstallation", "handwerk", {"craft": "electrician"}),
    ("Malerbetrieb", "handwerk", {"craft": "painter"}), ("Dachdecker", "handwerk", {"craft": "roofer"}),
    ("Friseur", "beauty", {"shop": "hairdresser"}), ("Kosmetikstudio", "beauty", {"shop": "beauty"}),
    ("Café", "gastro", {"amenity": "cafe"}), ("Restaurant", "gastro", {"amenity": "restaurant"}),
    ("Physiotherapie", "gesundheit", {"healthcare": "physiotherapist"}), ("Zahnarztpraxis", "gesundheit", {"amenity": "dentist"}),
    ("Steuerberatung", "dienst", {"office": "tax_advisor"}), ("Fahrschule", "dienst", {"amenity": "driving_school"}),
]
NAMES = ["Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker", "Schulz", "Hoffmann",
         "Koch", "Richter", "Klein", "Wolf", "Schröder", "Neumann", "Schwarz", "Braun", "Hofmann", "Zimmermann",
         "Krüger", "Hartmann", "Lange", "Werner", "Krause", "Meier", "Lehmann", "Köhler", "Herrmann", "König"]
STREETS = ["Hauptstraße", "Bahnhofstraße", "Kirchweg", "Gartenstraße", "Schulstraße", "Am Markt", "Lindenallee",
           "Mühlenweg", "Jöllenbecker Straße", "Herforder Straße", "Detmolder Straße", "Stapenhorststraße"]
TOWNS = [("33602", "Bielefeld"), ("33604", "Bielefeld"), ("33609", "Bielefeld"), ("33611", "Bielefeld"),
         ("33613", "Bielefeld"), ("33647", "Bielefeld"), ("33719", "Bielefeld"), ("32052", "Herford")]
REASONS = ["Keine Website gefunden", "Nur Social Media (facebook.com)", "Kein HTTPS – Browser warnen Besucher",
           "Nicht für Handys optimiert", "Seite lädt langsam (4,2 s)", "Kein Impressum gefunden",
           "Veraltete Technik (Tabellen-Layout)", "Keine Telefonnummer auf der Startseite", "Stand 2014 – lange nicht gepflegt"]
NOTES = ["", "", "", "Inhaber Jens, ab 9 Uhr da", "Hat Interesse, will bis Monatsende ein Angebot",
         "Montags geschlossen, Chefin meist nachmittags", "Neffe macht gerade eine Seite – in 3 Monaten nachfragen",
         "Sehr freundlich, Flyer dagelassen", "Will erst mit dem Partner sprechen"]
# Status, weight; the statuses with a follow-up day make about 36 % of the leads due today.
STATUSES = [("neu", 20), ("geprueft", 10), ("brief", 20), ("besucht", 10), ("angebot", 8), ("kunde", 7), ("nein", 25)]


def generated_leads(count, today, seed=12):
    rng = random.Random(seed)
    statuses = [s for s, w in STATUSES for _ in range(w)]
    leads = {}
    for n in range(1, count + 1):
        trade, cat, _ = rng.choice(TRADES)
        postcode, town = rng.choice(TOWNS)
        status = rng.choice(statuses)
        follow = ""
        if status in ("geprueft", "brief", "besucht", "angebot") or (status == "kunde" and rng.random() < 0.1):
            # Three in four follow-up days lie in the past: those leads are due.
            offset = -rng.randint(0, 60) if rng.random() < 0.75 else rng.randint(1, 14)
            follow = (today + datetime.timedelta(days=offset)).isoformat()
        has_site = rng.random() < 0.6
        score = rng.choice([100, 90]) if not has_site else rng.randint(5, 95)
        reasons = ["Keine Website gefunden"] if score == 100 else rng.sample(REASONS[1:], rng.randint(1, 4))
        name = f"{trade} {rng.choice(NAMES)}"
        slug = name.lower().replace(" ", "-").replace("ü", "ue").replace("ö", "oe").replace("ä", "ae").replace("é", "e")
        created = int(time.time() * 1000) - rng.randint(0, 365) * 86400000
        won = (today - datetime.timedelta(days=rng.randint(0, 300))).isoformat() if status == "kunde" else ""
        leads[f"node/{n}"] = {
            "id": f"node/{n}", "name": name, "type": trade,
            "address": f"{rng.choice(STREETS)} {rng.randint(1, 180)}, {postcode} {town}", "city": town,
            "phone": f"0521 {rng.randint(100000, 999999)}" if rng.random() < 0.7 else "",
            "email": f"info@{slug}.de" if rng.random() < 0.4 else "",
            "website": f"https://www.{slug}-{n}.de/" if has_site else "",
            "kind": "site" if has_site else "none", "score": score, "reasons": reasons,
            "lat": 52.02 + rng.uniform(-0.08, 0.08), "lon": 8.53 + rng.uniform(-0.1, 0.1), "km": round(rng.uniform(0.1, 9.9), 3),
            "category": cat, "hours": "Mo-Fr 08:00-17:00" if rng.random() < 0.5 else "", "facts": [],
            "place": town, "status": status, "note": rng.choice(NOTES), "follow": follow,
            "price": str(rng.choice([800, 1200, 1500])) if status == "kunde" else "",
            "care": "29" if status == "kunde" and rng.random() < 0.5 else "", "wonAt": won,
            "mailOk": rng.random() < 0.3, "created": created, "updated": created,
        }
    return leads


def write_data_file(home, count):
    today = datetime.date.today()
    document = {"leads": generated_leads(count, today), "settings": {"name": "Jana Beispiel", "home": "Bielefeld"},
                "searches": []}
    path = os.path.join(home, ".local/share/de.pemko.welm/welm.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=2, sort_keys=True)
    due = sum(1 for lead in document["leads"].values() if lead["follow"] and lead["follow"] <= today.isoformat())
    per_lead = len(json.dumps(document["leads"], ensure_ascii=False).encode()) // max(count, 1)
    return os.path.getsize(path), due, per_lead


# Runs `action` (page script text), then reports when the next frame has been drawn:
# the time of the action itself (`script`) and until after the frame (`frame`). `start` is the
# wall-clock time of the action, to compare with when the screen changed.
FRAME = """
const done = arguments[arguments.length - 1];
const t0 = performance.now();
%s
const t1 = performance.now();
requestAnimationFrame(() => setTimeout(() => done({ script: t1 - t0, frame: performance.now() - t0,
  start: performance.timeOrigin + t0, elements: document.getElementsByTagName('*').length }), 0));
"""

CLICK = "document.querySelector(%s).click();"
# One keystroke as the field reports it: the new text and one input event.
KEY = """const q = document.querySelector('#lead-q');
q.focus();
q.value = %s;
q.dispatchEvent(new InputEvent('input', { bubbles: true }));"""

# A save as the page makes it after one change: the document's text in pieces, each
# unchanged lead's text kept from the save before (`whole` = 0: the document written anew).
SAVE = """
const done = arguments[arguments.length - 1];
const { invoke, jsonText } = window.__SHELL__.core;
const keptTexts = %d;
(async () => {
  if (!window.__benchDoc) {
    window.__benchDoc = await invoke('load_state');
    window.__benchText = new (await import('./document_text.js')).DocumentText();
    window.__benchText.pieces(window.__benchDoc);
  }
  const doc = window.__benchDoc;
  const first = Object.values(doc.leads)[0];
  first.note = `Notiz ${performance.now()}`;
  const t0 = performance.now();
  const saving = keptTexts ? invoke('save_state', jsonText(window.__benchText.pieces(doc))) : invoke('save_state', { data: doc });
  const t1 = performance.now();
  await invoke('platform');
  const t2 = performance.now();
  await saving;
  const t3 = performance.now();
  done({ blocked: t1 - t0, command: t2 - t1, whole: t3 - t0 });
})().catch((e) => done({ error: String(e) }));
"""


def spread(times):
    times = sorted(times)
    return f"median {statistics.median(times):6.0f} ms (min {times[0]:.0f}, max {times[-1]:.0f})"


@functools.cache
def screen_watcher():
    """The watcher that tells when the screen first changes (see window/first_change.c), built once."""
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "x11", "xext"], check=True,
                           capture_output=True, text=True).stdout.split()
    out = os.path.join(scratch_dir("welm-bench-tools-"), "first_change")
    subprocess.run(["gcc", "-O2", "-I", HERE, "-o", out, os.path.join(HERE, "window", "first_change.c"), *flags],
                   check=True)
    return out


def frame(window, action, watched=False):
    """Times `action` as FRAME does. Watched, it also times until the result is on the screen
    (`screen`): the page's frame is handed on to be painted and composited, which the page's own
    clock does not see. A watched action starts once the screen has been still for 300 ms; the
    watching itself takes time from the machine, so watched actions give no page figures."""
    if not watched:
        return window.async_script(FRAME % action)
    watcher = subprocess.Popen([screen_watcher(), "300", "5000"], stdout=subprocess.PIPE, text=True)
    try:
        if watcher.stdout.readline().strip() != "watching":
            raise RuntimeError("the screen watcher did not start")
        result = window.async_script(FRAME % action)
        changed = float(watcher.communicate(timeout=10)[0])
    finally:
        watcher.kill()
    result["screen"] = changed - result["start"] if changed else float("nan")
    return result


def started(window):
    """Waits until the page is ready; its marks of the start (milliseconds since the page began to load)."""
    # A draw of the old page can take minutes: the driver's 30 s limit for scripts would cut it short.
    window._request("POST", f"/session/{window.session}/timeouts", {"script": 900000})
    window.wait_until("return document.documentElement.dataset.platform !== undefined", timeout=600)
    return window.script("return Object.fromEntries(performance.getEntriesByType('mark')"
                         ".filter((m) => m.name.startsWith('welm:')).map((m) => [m.name.slice(5), m.startTime]));")


START_MARKS = [("asked", "document asked for"), ("loaded", "its answer read"), ("modules", "modules run"),
               ("first-view", "first view shown"), ("ready", "ready")]

# A load of the document as the page makes it at the start, timed through the bridge. The bridge
# parses the answer with JSON.parse: the first large parse marks the answer's arrival.
LOAD = """
const done = arguments[arguments.length - 1];
const parse = JSON.parse;
let arrived = 0;
let parsed = 0;
JSON.parse = function (text, reviver) {
  const big = typeof text === 'string' && text.length > 1000 && !arrived;
  if (big) arrived = performance.now();
  const value = parse.call(this, text, reviver);
  if (big) parsed = performance.now();
  return value;
};
const t0 = performance.now();
window.__SHELL__.core.invoke('load_state').then(() => {
  const t1 = performance.now();
  JSON.parse = parse;
  done({ arrival: arrived - t0, parse: parsed - arrived, rest: t1 - parsed });
}, (e) => { JSON.parse = parse; done({ error: String(e) }); });
"""


# The text that carries the document to the page, as the page receives it (the first large parse).
ANSWER_TEXT = """
const done = arguments[arguments.length - 1];
const parse = JSON.parse;
let text = null;
JSON.parse = function (candidate, reviver) {
  if (typeof candidate === 'string' && candidate.length > 1000 && text === null) text = candidate;
  return parse.call(this, candidate, reviver);
};
window.__SHELL__.core.invoke('load_state').then(() => { JSON.parse = parse; done(text); },
  (e) => { JSON.parse = parse; done({ error: String(e) }); });
"""

# The page's whole wait for the document.
LOAD_WAIT = """
const done = arguments[arguments.length - 1];
const t0 = performance.now();
window.__SHELL__.core.invoke('load_state').then(() => done(performance.now() - t0), (e) => done({ error: String(e) }));
"""


def bare_round_trip(path):
    """The bare window's milliseconds per road for the text in `path`, or an error."""
    try:
        out = subprocess.run([BARE, path, str(BARE_ROUNDS)], check=True, capture_output=True, text=True,
                             timeout=120).stdout
        return json.loads(out.strip().splitlines()[-1])
    except (OSError, subprocess.SubprocessError, ValueError, IndexError) as error:
        return {"error": f"{BARE}: {error}"}


def against_bare(window):
    """The page's wait for the document, best of LOADS, against the bare window's round trip of
    the same text, best of BARE_ROUNDS per road: PAIRS times in turn, since a busy machine slows
    one more than the other now and then; the middle ratio counts."""
    text = window.async_script(ANSWER_TEXT)
    if not isinstance(text, str):
        return f"  the answer's text could not be taken: {text}"
    path = os.path.join(scratch_dir("welm-bench-answer-"), "answer.json")
    with open(path, "w", encoding="ascii") as f:
        f.write(text)
    lines, ratios = [], []
    for _ in range(PAIRS):
        waits = [window.async_script(LOAD_WAIT) for _ in range(LOADS)]
        if any(not isinstance(w, (int, float)) for w in waits):
            return f"  load through the bridge failed: {waits}"
        bare = bare_round_trip(path)
        if "error" in bare:
            return f"  bare window failed: {bare['error']}"
        best, call, reply = min(waits), min(bare["call"]), min(bare["reply"])
        lines.append(f"  load: the page's wait for invoke('load_state'), best of {LOADS}: {best:4.0f} ms  "
                     f"({' / '.join(f'{w:.0f}' for w in waits)});  bare window, best of {BARE_ROUNDS}: "
                     f"page function called {call:.0f} ms, as the message's reply {reply:.0f} ms")
        ratios.append(best / call if call else float("inf"))
    lines.append(f"  (the bare window carried the same {len(text) / 1e6:.1f} MB text)")
    # The page's clock counts whole milliseconds: a few of them give no ratio worth printing.
    if len(text) > 100000:
        lines.append(f"  load against the bare window (page function)  {statistics.median(ratios):.2f}x  "
                     f"({' / '.join(f'{r:.2f}' for r in ratios)})")
    return "\n".join(lines)


def opened(window, view):
    """Opens the view anew from the search view, three times, then three times watched: the medians count."""
    views = {False: [], True: []}
    for watched in (False, True):
        for _ in range(REPEATS):
            frame(window, CLICK % json.dumps('.side [data-view="search"]'))
            views[watched].append(frame(window, CLICK % json.dumps(f'.side [data-view="{view}"]'), watched))
    return (f"{spread(v['frame'] for v in views[False])}, on screen {spread(v['screen'] for v in views[True])}"
            f"  ({views[False][-1]['elements']} elements in the page)")


def bench_leads(count):
    """Times the window with `count` leads; gives the median start until the page is ready."""
    home = scratch_dir("welm-bench-")
    size, due, per_lead = write_data_file(home, count)
    print(f"\n{count} leads: data file {size / 1e6:.1f} MB, {per_lead} bytes of JSON per lead, {due} due today")
    # No blinking caret in the query field: it would be taken for the page's own change on the screen.
    os.makedirs(os.path.join(home, ".config", "gtk-3.0"))
    with open(os.path.join(home, ".config", "gtk-3.0", "settings.ini"), "w") as f:
        f.write("[Settings]\ngtk-cursor-blink = false\n")
    starts = []
    for _ in range(STARTS - 1):
        window = WelmWindow(home=home)
        try:
            starts.append(started(window))
        finally:
            window.close()
    window = WelmWindow(home=home)
    try:
        starts.append(started(window))
        print(f"  start-up until the page is ready   {spread(s['ready'] for s in starts)}  ({len(starts)} starts)")
        for key, what in START_MARKS:
            print(f"    {what:32} {spread(s[key] for s in starts)}")
        loads = [window.async_script(LOAD) for _ in range(REPEATS)]
        if any("error" in t for t in loads):
            print(f"  load through the bridge failed: {loads}")
        else:
            print(f"  load: until the answer's text reaches the page {spread(t['arrival'] for t in loads)}")
            print(f"  load: the page's JSON.parse        {spread(t['parse'] for t in loads)}")
            print(f"  load: the rest until it settles    {spread(t['rest'] for t in loads)}")
        print(against_bare(window))
        print(f"  lead list                          {opened(window, 'leads')}")
        keys, watched = ([frame(window, KEY % json.dumps(text), watch) for _ in range(REPEATS)
                          for text in ("m", "mü", "mül", "")] for watch in (False, True))
        each = " / ".join(f"{k['frame']:.0f}" for k in keys)
        print(f"  keystroke in the query (m, ü, l, clear; {REPEATS} times)  {spread(k['frame'] for k in keys)}, "
              f"on screen {spread(k['screen'] for k in watched)}  ({each})")
        print(f"  Today                              {opened(window, 'today')}")
        for kept, title in ((1, "save"), (0, "save written whole")):
            saves = [window.async_script(SAVE % kept) for _ in range(SAVES)]
            if any("error" in s for s in saves):
                print(f"  {title} failed: {saves}")
                continue
            for key, what in (("blocked", "page blocked"), ("command", "a command waiting"), ("whole", "whole")):
                print(f"  {title + ': ' + what:36} {spread(s[key] for s in saves)}")
    finally:
        window.close()
    return statistics.median(s["ready"] for s in starts)


def search_elements(count):
    rng = random.Random(7)
    elements = []
    for n in range(count):
        trade, _, tags = TRADES[n % len(TRADES)]
        postcode, town = rng.choice(TOWNS)
        extra = {"addr:street": rng.choice(STREETS), "addr:housenumber": str(rng.randint(1, 180)),
                 "addr:postcode": postcode, "addr:city": town}
        if rng.random() < 0.3:
            extra["phone"] = f"+49 521 {rng.randint(100000, 999999)}"
        elements.append(node(1000 + n, 52.03 + rng.uniform(-0.08, 0.08), 8.53 + rng.uniform(-0.1, 0.1),
                             name=f"{trade} {rng.choice(NAMES)} {n}", **tags, **extra))
    return elements


# Times the page from the search answer to the drawn list. The bridge parses the answer
# with JSON.parse: the first large parse marks the answer's arrival.
SEARCH = """
const done = arguments[arguments.length - 1];
const parse = JSON.parse;
let arrived = 0;
let parsed = 0;
JSON.parse = function (text, reviver) {
  const big = typeof text === 'string' && text.length > 100000 && !arrived;
  if (big) arrived = performance.now();
  const value = parse.call(this, text, reviver);
  if (big) parsed = performance.now();
  return value;
};
const list = document.querySelector('#result-list');
const started = performance.now();
new MutationObserver((records, observer) => {
  if (!arrived) return;
  observer.disconnect();
  const handled = performance.now();
  requestAnimationFrame(() => setTimeout(() => {
    JSON.parse = parse;
    done({ backEnd: arrived - started, parse: parsed - arrived, handler: handled - parsed,
      frame: performance.now() - arrived, rows: list.children.length });
  }, 0));
}).observe(list, { childList: true });
document.querySelector('.side [data-view="search"]').click();
document.querySelector('#place').value = 'Bielefeld';
document.querySelector('#radius').value = '10000';
document.querySelector('#search-form').requestSubmit();
"""


def bench_search(count):
    photon = FakeServer({"/api/": json_reply(photon_place(8.5325, 52.0302, name="Bielefeld", city="Bielefeld"))})
    body = json.dumps(overpass_elements(*search_elements(count)), ensure_ascii=False)
    overpass = FakeServer({"/api/interpreter": Reply(200, body, "application/json")})
    window = WelmWindow(env={"WELM_PHOTON_ORIGIN": photon.origin, "WELM_OVERPASS_ORIGINS": overpass.origin,
                             "WELM_RELEASE_ORIGIN": closed_origin()})
    try:
        started(window)
        t = window.async_script(SEARCH)
        print(f"\nsearch of {count} businesses ({len(body) / 1e6:.1f} MB from the map server, {t['rows']} rows drawn)")
        print(f"  back end until the answer reaches the page {t['backEnd']:6.0f} ms")
        print(f"  answer to drawn list                       {t['frame']:6.0f} ms  "
              f"(parse {t['parse']:.0f} ms, page script {t['handler']:.0f} ms, rest until the frame)")
    finally:
        window.close()
        photon.close()
        overpass.close()


def main():
    starts = {count: bench_leads(count) for count in SIZES}
    if SEARCH_SIZE:
        bench_search(SEARCH_SIZE)
    smallest = min(starts)
    for count in sorted(starts):
        if count != smallest:
            print(f"\nstart-up with {count} leads against {smallest}: {starts[count] / starts[smallest]:.2f}x "
                  f"(medians {starts[count]:.0f} / {starts[smallest]:.0f} ms)")


if __name__ == "__main__":
    main()
