// Switching views and the navigation's counts. Views that draw themselves when shown, and views that
// others open with arguments, register here (app.js wires them), so no view imports another.
import { isoDay, isDue } from './flow.js';
import { $, $$ } from './dom.js';
import { leads } from './state.js';

const drawers = new Map();
const openers = new Map();

// `draw` runs each time the view is shown.
export function onShow(view, draw) {
  drawers.set(view, draw);
}

// `opener` shows a view made ready for the arguments it takes: open('leads', filter, query),
// open('letter' | 'mail' | 'prompt', id, from).
export function onOpen(name, opener) {
  openers.set(name, opener);
}

export function open(name, ...args) {
  const opener = openers.get(name);
  if (!opener) throw new Error(`No view opens as ${name}`);
  return opener(...args);
}

export function show(view) {
  // Scrolled back before the view changes (the page is laid out already, so this costs
  // nothing), so that the lists draw the rows at their top.
  $('main').scrollTop = 0;
  $('.shell').scrollTop = 0;
  window.scrollTo(0, 0);
  for (const section of $$('.view')) section.hidden = section.id !== `view-${view}`;
  for (const button of $$('.side nav [data-view]')) {
    if (button.dataset.view === view) button.setAttribute('aria-current', 'page');
    else button.removeAttribute('aria-current');
  }
  drawers.get(view)?.();
  // The control that switched the view went out of sight with its own: the new view's heading takes the focus.
  if (document.activeElement?.closest('.view')?.hidden) focusHeading(view);
}

// Whether the user works with the keys, and so follows the focus: the last input was a key, not the
// pointer. (The engine's :focus-visible says the same only while the window is the active one.)
let keysInUse = false;
document.addEventListener('keydown', () => { keysInUse = true; }, true);
document.addEventListener('pointerdown', () => { keysInUse = false; }, true);
export const focusFollowed = () => keysInUse;

// The focus given by the page, never by the user, is put where it can be seen.
export function focusInSight(element) {
  element.focus({ preventScroll: true });
  element.scrollIntoView({ block: 'nearest' });
}

// Where the focus goes when the control that held it is gone and nothing of its kind is left nearby.
export function focusHeading(view) {
  const heading = $(`#view-${view} h1`);
  if (heading) focusInSight(heading);
}

// The view on screen.
export function currentView() {
  return $$('.view').find((section) => !section.hidden)?.id.slice('view-'.length) ?? null;
}

export const TAB_STOPS = 'a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"])';
// Shown, enabled and in the page.
export const canTakeFocus = (element) => !element.disabled && !element.closest('[hidden], [inert]')
  && element.getClientRects().length > 0;

// For a control that keeps its place but can no longer hold the focus (locked, say): the next tab stop
// of its view, else the one before it, else the view's heading. The next Tab goes on from there.
export function focusNextTo(control) {
  const view = control.closest('.view');
  if (!view) return;
  const stops = [...view.querySelectorAll(TAB_STOPS)].filter((element) => element !== control && canTakeFocus(element));
  const after = (element) => control.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING;
  const next = stops.find(after) ?? stops.findLast((element) => !after(element));
  if (next) focusInSight(next);
  else focusHeading(view.id.slice('view-'.length));
}

export function renderNav() {
  const today = isoDay();
  let open = 0;
  let due = 0;
  for (const lead of leads()) {
    if (lead.status !== 'nein') open += 1;
    if (isDue(lead, today)) due += 1;
  }
  $('#lead-count').textContent = String(open);
  const badge = $('#due-count');
  badge.textContent = String(due);
  badge.hidden = due === 0;
}
