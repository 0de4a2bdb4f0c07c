// Switching views and the navigation's counts. Views that draw themselves when shown register here,
// so no view needs to import another to show it.
import { isoDay, isDue } from './flow.js';
import { $, $$ } from './dom.js';
import { leads } from './state.js';

const drawers = new Map();

// `draw` runs each time the view is shown.
export function onShow(view, draw) {
  drawers.set(view, draw);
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

// Where the focus goes when the control that held it is gone and nothing of its kind is left nearby.
export function focusHeading(view) {
  $(`#view-${view} h1`)?.focus({ preventScroll: true });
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
