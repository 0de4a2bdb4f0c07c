// A long list that draws only the rows on screen and a margin around them. The rows not
// drawn are kept as empty space (the list's padding) of their measured or guessed height,
// so the scroll bar and the page's length stay right, and a draw costs the same at 50 rows
// and at 5,000. Rows are drawn from HTML text; the page's handlers stay on the list.

import { TAB_STOPS, focusInSight } from './navigation.js';

// Height taken for a row that has never been drawn, until rows have been measured.
const FIRST_GUESS_PX = 160;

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
  return box.bottom > 0 && box.top < (window.innerHeight || document.documentElement.clientHeight);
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
    this.heights = new Map();
    this.average = FIRST_GUESS_PX;
    this.start = 0;
    this.rows = [];
    this.frame = 0;
    this.width = window.innerWidth;
    // Anchoring is done here, against the rows' own measured heights.
    list.style.overflowAnchor = 'none';
    // Scroll events come once per frame, before it is drawn: the rows follow in the same frame.
    document.addEventListener('scroll', () => this.follow(), { passive: true, capture: true });
    window.addEventListener('resize', () => {
      // Rows wrap differently at another width: measure them again as they are drawn.
      if (window.innerWidth !== this.width) this.heights.clear();
      this.width = window.innerWidth;
      this.schedule();
    });
  }

  // Replaces the list by these rows (all drawn anew: their content may have changed).
  // `fromTop`: the list starts at its first row, scrolled back if it was scrolled into.
  // `focus`: the control that holds the focus, or takes it as the list is drawn (the one Tab moves to
  // while the control being left draws the list anew).
  show(keys, { fromTop = false, focus = document.activeElement } = {}) {
    const kept = this.focusedControl(focus);
    if (kept && !kept.arriving && isTyped(kept.element)) commitTyping(kept.element);
    const before = this.keys;
    this.keys = keys;
    // Heights of rows that left the list are dropped; the average of them stays as the guess.
    this.average = this.guess();
    const heights = new Map();
    for (const key of keys) if (this.heights.has(key)) heights.set(key, this.heights.get(key));
    this.heights = heights;
    if (fromTop && this.list.getBoundingClientRect().top < 0) {
      window.scrollTo(window.scrollX, 0);
      this.scroller().scrollTo(0, 0);
    }
    this.rows = [];
    this.start = 0;
    this.list.replaceChildren();
    this.update();
    if (kept) this.restoreFocus(kept, before);
  }

  // Replaces the list by these rows like show(), but a drawn row whose key stays and is not in
  // `changed` keeps its element: only rows that are new, changed or come into view are drawn.
  refresh(keys, changed) {
    const kept = new Map(this.rows.filter((row) => !changed.has(row.key)).map((row) => [row.key, row.element]));
    this.keys = keys;
    const heights = new Map();
    for (const key of keys) if (this.heights.has(key) && !changed.has(key)) heights.set(key, this.heights.get(key));
    this.heights = heights;
    this.guessed = this.guess();
    const { start, end } = this.wanted();
    const rows = [];
    for (let i = start; i < end; i += 1) {
      const key = keys[i];
      rows.push(kept.has(key) ? { key, element: kept.get(key) } : this.draw(i, i + 1)[0]);
    }
    const elements = rows.map((row) => row.element);
    // Rows that stay in place are not touched, so the engine lays out only what moved.
    const current = [...this.list.children];
    if (current.length !== elements.length || current.some((element, i) => element !== elements[i])) {
      this.list.replaceChildren(...elements);
    }
    this.rows = rows;
    this.start = start;
    this.measure(start, end);
  }

  // Static content instead of rows (a note row or nothing); `focus` as for show().
  showStatic(html, { focus = document.activeElement } = {}) {
    const hadFocus = Boolean(focus) && this.list.contains(focus);
    this.keys = [];
    this.rows = [];
    this.start = 0;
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

  schedule() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.follow();
    });
  }

  // A list in a hidden view keeps its rows: showing the view draws it anew.
  follow() {
    if (this.keys.length > 0 && this.list.getClientRects().length > 0) this.update();
  }

  heightAt(i) {
    const known = this.heights.get(this.keys[i]);
    return known === undefined ? this.guessed : known;
  }

  // Rows never drawn count as the average of those measured.
  guess() {
    if (this.heights.size === 0) return this.average;
    let sum = 0;
    for (const h of this.heights.values()) sum += h;
    return sum / this.heights.size;
  }

  // The rows [start, end) that meet the screen and its margins.
  wanted() {
    const top = this.list.getBoundingClientRect().top + this.list.clientTop;
    const screen = window.innerHeight || document.documentElement.clientHeight;
    const from = -top - screen / 2;
    const to = -top + screen * 1.5;
    const n = this.keys.length;
    let y = 0;
    let start = n;
    let end = n;
    for (let i = 0; i < n; i += 1) {
      const h = this.heightAt(i);
      if (start === n && y + h > from) start = i;
      if (y >= to) {
        end = i;
        break;
      }
      y += h;
    }
    if (start > end) start = end;
    return { start, end };
  }

  // Brings the drawn rows in line with the scroll position: rows that stay are kept as
  // they are (with their focus and any text being typed), the others come and go.
  update() {
    this.guessed = this.guess();
    const anchor = this.rows.find((row) => row.element.getBoundingClientRect().bottom > 0);
    const anchorTop = anchor ? anchor.element.getBoundingClientRect().top : 0;
    const { start, end } = this.wanted();
    const oldEnd = this.start + this.rows.length;
    if (start === this.start && end === oldEnd && this.rows.length > 0) return;

    // A row that leaves the screen with the focus in it first commits what was typed.
    const active = document.activeElement;
    const leaving = this.rows.filter((row, i) => this.start + i < start || this.start + i >= end);
    if (active && leaving.some((row) => row.element.contains(active))) {
      const keys = this.keys;
      active.blur();
      // Its change handler may have drawn the list anew already.
      if (keys !== this.keys) return;
    }

    for (const row of leaving) row.element.remove();
    const staying = this.rows.filter((row) => !leaving.includes(row));
    const keepFrom = staying.length ? Math.max(start, this.start) : end;
    const keepTo = staying.length ? Math.min(end, oldEnd) : end;
    const before = this.draw(start, keepFrom);
    const after = this.draw(keepTo, end);
    this.list.prepend(...before.map((row) => row.element));
    this.list.append(...after.map((row) => row.element));
    this.rows = [...before, ...staying, ...after];
    this.start = start;

    this.measure(start, end);

    // Rows measured above the one in view may differ from their guess: keep that row still.
    const still = anchor && anchor.element.isConnected ? anchor.element.getBoundingClientRect().top - anchorTop : 0;
    if (Math.abs(still) >= 1) this.scroller().scrollBy(0, still);
  }

  // Heights of the drawn rows [start, end), and the space of the rows not drawn around them.
  measure(start, end) {
    for (const row of this.rows) {
      const h = row.element.getBoundingClientRect().height;
      if (h > 0) this.heights.set(row.key, h);
    }
    this.guessed = this.guess();
    let above = 0;
    for (let i = 0; i < start; i += 1) above += this.heightAt(i);
    let below = 0;
    for (let i = end; i < this.keys.length; i += 1) below += this.heightAt(i);
    this.list.style.paddingTop = `${above}px`;
    this.list.style.paddingBottom = `${below}px`;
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
    return [...template.content.children].map((element, i) => ({ key: this.keys[from + i], element }));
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

  // Scrolls the row of this key into the screen and draws it; false when the list does not hold it.
  reveal(key) {
    const i = this.keys.indexOf(key);
    if (i < 0) return false;
    if (!this.rowOf(key)) {
      let y = this.list.getBoundingClientRect().top + this.list.clientTop;
      for (let j = 0; j < i; j += 1) y += this.heightAt(j);
      this.scroller().scrollBy(0, y - (window.innerHeight || document.documentElement.clientHeight) / 3);
      this.update();
    }
    return this.rowOf(key) !== null;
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
