// A long list that draws only the rows on screen and a margin around them. The rows not
// drawn are kept as empty space (the list's padding), so the scroll bar and the page's length
// stay right, and a draw costs the same at 50 rows and at 5,000. Rows are drawn from HTML text;
// the page's handlers stay on the list.
//
// A row's height is known only once it is drawn, and where rows wrap (a narrow window) heights
// differ a lot. So the list's height is set once for its rows at a width, from the rows measured
// and their average for the others, and stays. A jump of the scroll bar maps its place to a row
// by share: the row at a fraction of the list's height is the row at that fraction of the rows.
// Rows on screen never move: while the list is scrolled through drawn rows they stay where they
// are, the space beyond them takes up what their real heights differ from their share, and where
// drawn rows reach an end of the list they are moved to it with the scroll position following.

import { TAB_STOPS, focusInSight } from './navigation.js';

// Height taken for a row that has never been drawn, until rows have been measured.
const FIRST_GUESS_PX = 160;

const screenHeight = () => window.innerHeight || document.documentElement.clientHeight;

// The part of the list (in its own coordinates) drawn for a screen whose top is at `v`, and the
// part beyond which drawn rows are let go.
const wantedAround = (v, screen) => ({ from: v - screen / 2, to: v + screen * 1.5 });
const keptAround = (v, screen) => ({ from: v - screen, to: v + screen * 2 });

const tabStops = (row) => [...row.querySelectorAll(TAB_STOPS)].filter((element) => !element.disabled);

// Identifies a control inside its row, so the same control can be found in the row drawn anew
// or in another row: by its kind and data attributes, and by its place among the row's tab stops.
function controlKey(row, element) {
  const names = element.getAttributeNames().filter((n) => n.startsWith('data-') && n !== 'data-armed').sort();
  const selector = element.localName + names.map((n) => `[${n}]`).join('');
  const index = [...row.querySelectorAll(selector)].indexOf(element);
  return { selector, index, stop: tabStops(row).indexOf(element) };
}

// The control in `row` that stands for the one `where` describes: the same one, else the first of
// its kind, else the one at its place among the tab stops (a button drawn as another), else the first.
function controlIn(row, where) {
  const same = [...row.querySelectorAll(where.selector)].filter((element) => !element.disabled);
  const stops = tabStops(row);
  return same[Math.min(where.index, same.length - 1)] ?? same[0]
    ?? stops[Math.min(Math.max(where.stop, 0), stops.length - 1)] ?? null;
}

// The key that takes the place of `key` once it left the list: the next one of `before` that is
// still listed, else the nearest one before it.
function neighbour(before, key, listed) {
  const i = before.indexOf(key);
  if (i < 0) return undefined;
  for (let j = i + 1; j < before.length; j += 1) if (listed.has(before[j])) return before[j];
  for (let j = i - 1; j >= 0; j -= 1) if (listed.has(before[j])) return before[j];
  return undefined;
}

// Whether any of the element meets the window.
const onScreen = (element) => {
  const box = element.getBoundingClientRect();
  return box.bottom > 0 && box.top < screenHeight();
};
const isField = (element) => element.matches('input, select, textarea');
const isTyped = (element) => element.matches('textarea, input:not([type="checkbox"], [type="radio"])');

// Text typed into a field reports its change only when the field is left. Engines differ in
// whether a field that is moved to a new row and focused again still reports it, so what was
// typed is reported now, while the field is still in its row.
function commitTyping(field) {
  if (field.value === field.defaultValue) return;
  field.dispatchEvent(new Event('change', { bubbles: true }));
  // Reported once: a later redraw reports only what is typed after it.
  field.defaultValue = field.value;
}

export class VisibleRows {
  // rowHtml(key) gives the markup of one row: a single element. `home` takes the focus when the
  // row that held it goes and no other row can take it (the view's heading).
  constructor(list, rowHtml, home = null) {
    this.list = list;
    this.rowHtml = rowHtml;
    this.home = home;
    this.keys = [];
    // Heights measured at this width, by key; their sum gives the average for rows never drawn.
    this.heights = new Map();
    this.heightSum = 0;
    this.guessPx = FIRST_GUESS_PX;
    // The drawn rows [start, start + rows.length), each { key, element, height }.
    this.start = 0;
    this.rows = [];
    // Where the first drawn row begins, and the list's height (null until laid out on screen at this width).
    this.above = 0;
    this.total = null;
    this.width = window.innerWidth;
    // Whether rows are being drawn (see holding), and the list's height held meanwhile.
    this.working = false;
    this.held = false;
    // Anchoring is done here, against the rows' own measured heights.
    list.style.overflowAnchor = 'none';
    // Scroll and resize events come once per frame, before it is drawn: the rows follow in the same frame.
    document.addEventListener('scroll', () => this.follow(), { passive: true, capture: true });
    window.addEventListener('resize', () => this.follow());
  }

  // Replaces the list by these rows (all drawn anew: their content may have changed).
  // `fromTop`: the list starts at its first row, scrolled back if it was scrolled into.
  // `focus`: the control that holds the focus, or takes it as the list is drawn (the one Tab moves to
  // while the control being left draws the list anew).
  show(keys, { fromTop = false, focus = document.activeElement } = {}) {
    const kept = this.focusedControl(focus);
    if (kept && !kept.arriving && isTyped(kept.element)) commitTyping(kept.element);
    const before = this.keys;
    // The rows go without a word: a field with the focus is carried into its row drawn anew.
    this.holding(() => this.redraw(keys, new Map(), { fromTop, quietly: true }));
    if (kept) this.restoreFocus(kept, before);
  }

  // Replaces the list by these rows like show(), but a drawn row whose key stays and is not in
  // `changed` keeps its element: only rows that are new, changed or come into view are drawn.
  refresh(keys, changed) {
    const reuse = new Map(this.rows.filter((row) => !changed.has(row.key)).map((row) => [row.key, row.element]));
    this.holding(() => this.redraw(keys, reuse, { changed }));
  }

  // Static content instead of rows (a note row or nothing); `focus` as for show().
  showStatic(html, { focus = document.activeElement } = {}) {
    const hadFocus = Boolean(focus) && this.list.contains(focus);
    this.keys = [];
    this.rows = [];
    this.start = 0;
    this.above = 0;
    this.total = null;
    this.list.style.paddingTop = '';
    this.list.style.paddingBottom = '';
    this.list.innerHTML = html;
    if (hadFocus && this.home) focusInSight(this.home);
  }

  // The drawn row of this key, or null.
  rowOf(key) {
    const i = this.rows.findIndex((row) => row.key === key);
    return i < 0 ? null : this.rows[i].element;
  }

  // A list in a hidden view keeps its rows: showing the view lays it out anew.
  follow() {
    if (this.keys.length > 0 && this.displayed()) this.holding(() => this.update());
  }

  // Runs `work`, in which rows come and go. Before the first row goes (hold), the list's height is
  // held, so that no layout in between, to measure rows, makes the frame shorter and pulls its scroll
  // position back near the list's end.
  holding(work) {
    if (this.working) {
      work();
      return;
    }
    this.working = true;
    try {
      work();
    } finally {
      this.working = false;
      if (this.held) this.list.style.minHeight = '';
      this.held = false;
    }
  }

  hold() {
    if (!this.working || this.held) return;
    this.list.style.minHeight = `${this.list.getBoundingClientRect().height}px`;
    this.held = true;
  }

  displayed() {
    return this.list.getClientRects().length > 0;
  }

  // Brings the drawn rows in line with the scroll position.
  update() {
    if (this.widthChanged() || this.total === null) {
      this.fresh(this.anchorOnScreen());
      return;
    }
    this.measure();
    const v = this.viewTop();
    const bottom = this.above + this.drawnHeight();
    if (this.rows.length === 0 || bottom <= v || this.above >= v + screenHeight()) this.jump(v);
    else this.scrollThrough(v);
  }

  // The list's rows become `keys`, drawn where the list is scrolled to. The row at the place of the
  // first one on screen takes its place, and the list's height changes only by the rows that came
  // or went. `quietly`: rows that go take no notice of a focus in them (the caller carries it).
  redraw(keys, reuse, { fromTop = false, changed = new Set(), quietly = false } = {}) {
    const anchor = fromTop ? null : this.anchorOnScreen(keys);
    const sameWidth = !this.widthChanged();
    const grown = sameWidth && this.total !== null && anchor ? this.modelHeight(keys) - this.modelHeight(this.keys) : null;
    this.keys = keys;
    const listed = new Set(keys);
    this.forget((key) => listed.has(key) && !changed.has(key));
    if (fromTop && this.list.getBoundingClientRect().top < 0) {
      window.scrollTo(window.scrollX, 0);
      this.scroller().scrollTo(0, 0);
    }
    if (quietly) this.rows = this.rows.filter((row) => reuse.has(row.key));
    if (keys.length === 0) {
      this.arrange([]);
      this.rows = [];
      this.total = null;
      this.pad(0, 0);
      return;
    }
    if (!this.displayed()) {
      this.drawHidden(reuse);
      return;
    }
    if (grown === null) {
      this.fresh(anchor, reuse);
      return;
    }
    this.total += grown;
    const at = Math.min(anchor.index, keys.length - 1);
    if (!this.placeAround(at, () => anchor.top, reuse)) return;
    this.grow(wantedAround(this.viewTop(), screenHeight()));
    this.keepOnScreen(this.settle());
  }

  // Rows wrap differently at another width: what was measured and laid out no longer holds.
  widthChanged() {
    if (window.innerWidth === this.width) return false;
    this.width = window.innerWidth;
    this.guessPx = this.unit();
    this.heights.clear();
    this.heightSum = 0;
    this.total = null;
    return true;
  }

  // Scrolled within the drawn rows: they stay where they are, rows come and go at the edges.
  scrollThrough(v) {
    const screen = screenHeight();
    const keep = keptAround(v, screen);
    let top = this.above;
    let first = 0;
    while (first < this.rows.length - 1 && top + this.rows[first].height < keep.from) {
      top += this.rows[first].height;
      first += 1;
    }
    let last = this.rows.length;
    let bottom = this.above + this.drawnHeight();
    while (last - 1 > first && bottom - this.rows[last - 1].height > keep.to) {
      bottom -= this.rows[last - 1].height;
      last -= 1;
    }
    if (first > 0 || last < this.rows.length) {
      const leaving = [...this.rows.slice(0, first), ...this.rows.slice(last)];
      if (!this.letGo(leaving)) return;
      this.hold();
      for (const row of leaving) row.element.remove();
      this.rows = this.rows.slice(first, last);
      this.start += first;
      this.above = top;
    }
    this.grow(wantedAround(v, screen));
    this.keepOnScreen(this.settle());
  }

  // Scrolled to where no row is drawn (the scroll bar dragged, a key such as End): the row at the
  // same share of the rows as the place is of the list's height, the screen's top as far into the
  // row as the place is into its share. The same place shows the same rows however it is reached.
  jump(v) {
    const n = this.keys.length;
    if (!(this.total > 0)) {
      if (this.placeAround(0, () => 0)) this.layOut(wantedAround(v, screenHeight()));
      return;
    }
    const share = (Math.min(Math.max(v, 0), this.total) * n) / this.total;
    const at = Math.min(Math.floor(share), n - 1);
    const into = share - at;
    if (this.placeAround(at, (height) => v - into * height)) this.layOut(wantedAround(v, screenHeight()));
  }

  // Lays the rows out anew (at a new width, or shown for the first time): the list's height from
  // the rows measured and the average for the others. `anchor` (of anchorOnScreen) keeps its row
  // where it is on the screen, at the row's share of the new height.
  fresh(anchor, reuse = this.drawnElements()) {
    const n = this.keys.length;
    const screen = screenHeight();
    const estimate = () => {
      this.total = this.modelHeight(this.keys);
      return this.total;
    };
    this.total = null;
    if (anchor) {
      const at = Math.min(anchor.index, n - 1);
      if (!this.placeAround(at, () => (at * estimate()) / n, reuse)) return;
      this.layOut(wantedAround(this.above + this.heightBefore(at) - anchor.screen, screen));
      this.scroller().scrollBy(0, this.above + this.heightBefore(at) - anchor.screen - this.viewTop());
      this.update();
      return;
    }
    const v = this.viewTop();
    if (v > 0 && estimate() > 0) {
      this.jump(v);
      return;
    }
    const atTop = () => {
      estimate();
      return 0;
    };
    if (this.placeAround(0, atTop, reuse)) this.layOut(wantedAround(v, screen));
  }

  // Draws the rows around row `at` (taking the elements of `reuse`, key → element, where it has them),
  // measures them and puts row at's top where topOf(its height) says. False when a row that went with
  // the focus drew the list anew as it committed what was typed.
  placeAround(at, topOf, reuse = this.drawnElements()) {
    const n = this.keys.length;
    const screen = screenHeight();
    const unit = this.unit();
    const from = Math.max(0, at - Math.ceil(screen / 2 / unit));
    const to = Math.min(n, at + Math.ceil((screen * 1.5) / unit) + 1);
    const rows = this.build(from, to, reuse);
    const staying = new Set(rows.map((row) => row.element));
    if (!this.letGo(this.rows.filter((row) => !staying.has(row.element)))) return false;
    this.hold();
    this.arrange(rows);
    this.rows = rows;
    this.start = from;
    this.measure();
    this.above = topOf(this.rows[at - from].height) - this.heightBefore(at);
    return true;
  }

  // Draws rows at either end of the drawn ones until they cover `need` or the list ends. The rows
  // drawn before stay where they are.
  grow(need) {
    const n = this.keys.length;
    for (;;) {
      const unit = this.unit();
      const end = this.start + this.rows.length;
      const bottom = this.above + this.drawnHeight();
      const down = bottom < need.to && end < n ? Math.min(n - end, Math.ceil((need.to - bottom) / unit)) : 0;
      const up = this.above > need.from && this.start > 0 ? Math.min(this.start, Math.ceil((this.above - need.from) / unit)) : 0;
      if (down === 0 && up === 0) return;
      this.hold();
      const before = this.draw(this.start - up, this.start);
      const after = this.draw(end, end + down);
      this.list.prepend(...before.map((row) => row.element));
      this.list.append(...after.map((row) => row.element));
      this.rows = [...before, ...this.rows, ...after];
      this.start -= up;
      this.measure([...before, ...after]);
      for (const row of before) this.above -= row.height;
    }
  }

  // Draws what `need` asks for and sets the space around it. Rows that reached an end of the list
  // were moved to it and may leave part of `need` to draw.
  layOut(need) {
    for (;;) {
      this.grow(need);
      if (Math.abs(this.settle()) < 0.5) return;
    }
  }

  // Sets the space above and below the drawn rows so the list keeps its height: rows at an end of
  // the list sit at that end; where their real heights leave the space on one side too small, the
  // other side gives it. Only rows longer than the whole list's estimate make it grow. Answers how
  // far the drawn rows moved down.
  settle() {
    const n = this.keys.length;
    const end = this.start + this.rows.length;
    const drawn = this.drawnHeight();
    const room = this.total - drawn;
    const was = this.above;
    let above = was;
    if (this.start === 0 || above < 0) above = 0;
    else if (end === n || above > room) above = Math.max(room, 0);
    const below = end === n ? 0 : Math.max(room - above, 0);
    this.above = above;
    this.total = above + drawn + below;
    this.pad(above, below);
    return above - was;
  }

  // The rows on screen moved with the drawn ones: the scroll position follows, so they stay put.
  keepOnScreen(moved) {
    if (Math.abs(moved) >= 0.5) this.scroller().scrollBy(0, moved);
  }

  pad(above, below) {
    const top = `${above}px`;
    const bottom = `${below}px`;
    if (this.list.style.paddingTop !== top) this.list.style.paddingTop = top;
    if (this.list.style.paddingBottom !== bottom) this.list.style.paddingBottom = bottom;
  }

  // A list in a hidden view cannot be measured: its first rows are drawn at its top, and it is
  // laid out when it is shown.
  drawHidden(reuse) {
    const count = Math.min(this.keys.length, Math.ceil((screenHeight() * 2) / this.unit()));
    this.rows = this.build(0, count, reuse);
    this.arrange(this.rows);
    this.start = 0;
    this.above = 0;
    this.total = null;
    this.pad(0, this.modelHeight(this.keys.slice(count)));
  }

  // The row on the screen to keep in place: its index, and its top on the screen and in the list.
  // The first drawn row on the screen. With new `keys`: the list's first row while its top is in
  // sight (rows that come first show at the top), else the first row on the screen that is still
  // listed beside a row it was drawn beside (one that moved in the new order, by its status say,
  // leaves the rows around it where they are), at its new index.
  anchorOnScreen(keys = this.keys) {
    if (this.rows.length === 0 || !this.displayed()) return null;
    const origin = -this.viewTop();
    if (keys !== this.keys && origin >= 0) return { index: 0, screen: origin, top: 0 };
    const screen = screenHeight();
    const shown = [];
    this.rows.forEach((row, k) => {
      const box = row.element.getBoundingClientRect();
      if (box.height > 0 && box.bottom > 0 && box.top < screen) shown.push({ k, index: this.start + k, screen: box.top, top: box.top - origin });
    });
    if (keys === this.keys || shown.length === 0) return shown[0] ?? null;
    const indexOf = new Map(keys.map((key, i) => [key, i]));
    const at = (k) => (k >= 0 && k < this.rows.length ? indexOf.get(this.rows[k].key) : undefined);
    const stays = ({ k }) => at(k) !== undefined && (at(k - 1) === at(k) - 1 || at(k + 1) === at(k) + 1);
    const steady = shown.find(stays) ?? shown.find(({ k }) => at(k) !== undefined);
    return steady ? { ...steady, index: at(steady.k) } : shown[0];
  }

  // The screen's top in the list's own coordinates: 0 is where its first row begins.
  viewTop() {
    return -(this.list.getBoundingClientRect().top + this.list.clientTop);
  }

  measure(rows = this.rows) {
    for (const row of rows) {
      row.height = row.element.getBoundingClientRect().height;
      this.setHeight(row.key, row.height);
    }
  }

  setHeight(key, height) {
    const known = this.heights.get(key);
    if (known !== undefined) this.heightSum -= known;
    // A row drawn empty (its lead removed meanwhile) says nothing about the others.
    if (height > 0) {
      this.heights.set(key, height);
      this.heightSum += height;
    } else if (known !== undefined) {
      this.heights.delete(key);
    }
  }

  // Drops the heights of the keys that `keep` refuses; their average stays as the guess.
  forget(keep) {
    this.guessPx = this.unit();
    for (const [key, height] of this.heights) {
      if (keep(key)) continue;
      this.heights.delete(key);
      this.heightSum -= height;
    }
  }

  // Rows never drawn count as the average of those measured.
  unit() {
    return this.heights.size > 0 ? this.heightSum / this.heights.size : this.guessPx;
  }

  modelHeight(keys) {
    const unit = this.unit();
    let sum = 0;
    for (const key of keys) sum += this.heights.get(key) ?? unit;
    return sum;
  }

  drawnHeight() {
    let sum = 0;
    for (const row of this.rows) sum += row.height;
    return sum;
  }

  // The height of the drawn rows above row `at`.
  heightBefore(at) {
    let sum = 0;
    for (let k = 0; k < at - this.start; k += 1) sum += this.rows[k].height;
    return sum;
  }

  drawnElements() {
    return new Map(this.rows.map((row) => [row.key, row.element]));
  }

  // A row that goes with the focus in it first commits what was typed. False when that drew the
  // list anew (its change handler may).
  letGo(leaving) {
    const active = document.activeElement;
    if (!active || !leaving.some((row) => row.element.contains(active))) return true;
    const keys = this.keys;
    active.blur();
    return keys === this.keys;
  }

  // The nearest box that scrolls the list: the page's frame, else the document.
  scroller() {
    for (let box = this.list.parentElement; box; box = box.parentElement) {
      const overflow = getComputedStyle(box).overflowY;
      if ((overflow === 'auto' || overflow === 'scroll') && box.scrollHeight > box.clientHeight) return box;
    }
    return document.scrollingElement ?? document.documentElement;
  }

  draw(from, to) {
    if (to <= from) return [];
    const template = document.createElement('template');
    template.innerHTML = this.keys.slice(from, to).map((key) => this.rowHtml(key)).join('');
    return [...template.content.children].map((element, i) => ({ key: this.keys[from + i], element, height: 0 }));
  }

  // Rows [from, to), with the elements of `reuse` (key → element) where it has them.
  build(from, to, reuse) {
    const rows = [];
    for (let i = from; i < to;) {
      const element = reuse.get(this.keys[i]);
      if (element) {
        rows.push({ key: this.keys[i], element, height: 0 });
        i += 1;
        continue;
      }
      let j = i + 1;
      while (j < to && !reuse.has(this.keys[j])) j += 1;
      rows.push(...this.draw(i, j));
      i = j;
    }
    return rows;
  }

  // The list's children become these rows' elements. Those already in the list in this order are not
  // touched (a field in them keeps its focus, the engine lays out only what moved); the others go or
  // come before and after them.
  arrange(rows) {
    const elements = rows.map((row) => row.element);
    const current = [...this.list.children];
    if (current.length === elements.length && current.every((element, i) => element === elements[i])) return;
    const wanted = new Set(elements);
    const kept = current.filter((element) => wanted.has(element));
    const first = kept.length > 0 ? elements.indexOf(kept[0]) : -1;
    if (first < 0 || kept.some((element, i) => elements[first + i] !== element)) {
      this.list.replaceChildren(...elements);
      return;
    }
    for (const element of current) if (!wanted.has(element)) element.remove();
    this.list.prepend(...elements.slice(0, first));
    this.list.append(...elements.slice(first + kept.length));
  }

  // The row and place of `active` (by default the focused element), when it is a control of a drawn row.
  // `arriving`: the focus is only moving to it. `inSight`: it is to be seen once drawn anew.
  focusedControl(active = document.activeElement) {
    if (!active || !this.list.contains(active)) return null;
    const row = this.rows.find((r) => r.element.contains(active));
    if (!row || row.element === active) return null;
    const field = isField(active);
    const selection = field && typeof active.selectionStart === 'number'
      ? [active.selectionStart, active.selectionEnd] : null;
    const arriving = active !== document.activeElement;
    return {
      key: row.key, element: active, field, selection, arriving, inSight: arriving || onScreen(active),
      where: controlKey(row.element, active),
    };
  }

  // The same control in the row drawn anew gets the focus; a field with the focus is carried over whole,
  // so text being typed, its cursor and its pending change survive the redraw. A field the focus only
  // moves to shows what the row now holds.
  restoreFocus(kept, before) {
    const row = this.rowOf(kept.key);
    const counterpart = row?.querySelectorAll(kept.where.selector)[kept.where.index];
    if (!counterpart) {
      this.focusNear(kept, before);
      return;
    }
    let target = counterpart;
    const sameKind = counterpart.localName === kept.element.localName && counterpart.type === kept.element.type;
    if (kept.field && !kept.arriving && sameKind) {
      counterpart.replaceWith(kept.element);
      target = kept.element;
    }
    target.focus({ preventScroll: true });
    // The row may have moved with the new order: a control the user could see stays in sight.
    if (kept.inSight) target.scrollIntoView({ block: 'nearest' });
    if (kept.selection && target === kept.element) {
      try {
        target.setSelectionRange(...kept.selection);
      } catch {
        // Fields such as e-mail have no selection to restore.
      }
    }
  }

  // Scrolls the row of this key into the screen, a third of it down, and draws it; false when the
  // list does not hold it.
  reveal(key) {
    const i = this.keys.indexOf(key);
    if (i < 0) return false;
    if (!this.rowOf(key) && this.displayed()) this.holding(() => this.bringIntoView(i));
    return this.rowOf(key) !== null;
  }

  bringIntoView(i) {
    if (this.widthChanged() || this.total === null) this.fresh(this.anchorOnScreen());
    const key = this.keys[i];
    const screen = screenHeight();
    if (!this.rowOf(key)) {
      const top = (i * this.total) / this.keys.length;
      if (!this.placeAround(i, () => top)) return;
      this.layOut(wantedAround(top - screen / 3, screen));
    }
    if (!this.rowOf(key)) return;
    this.scroller().scrollBy(0, this.above + this.heightBefore(i) - screen / 3 - this.viewTop());
    this.update();
  }

  // When a control with the focus (`kept`, of focusedControl) went away with a drawing: the same
  // control in its row, else in the row that now takes its place in the order of `before`, else `home`.
  // The next Tab then goes on from where the user was, not from the top of the page.
  focusNear(kept, before) {
    const key = this.keys.includes(kept.key) ? kept.key : neighbour(before, kept.key, new Set(this.keys));
    const row = key !== undefined && this.reveal(key) ? this.rowOf(key) : null;
    const control = row ? controlIn(row, kept.where) : null;
    if (control) focusInSight(control);
    else if (this.home) focusInSight(this.home);
  }
}
