// The Today view: the month's goal, the leads due today and the pipeline.
import {
  STATUS, MOVES, isoDay, addDays, daysBetween, isDue, monthStats, euro, mailAllowed, followDay, statusLabel,
} from './flow.js';
import { filterCounts } from './lead_filters.js';
import { leadOrder } from './lead_order.js';
import { VisibleRows } from './visible_rows.js';
import { $, esc } from './dom.js';
import { db, leads, leadOf, me, setStatus, changeLead } from './state.js';
import { leadBadge, metaLine, mapsUrl, VANISHED_ROW } from './lead_markup.js';
import { beingAudited } from './audits_running.js';
import { open } from './navigation.js';

// A goal bar wider than this says nothing more and would only slow the page.
const GOAL_CELLS_MAX = 100;

function dueText(lead, today) {
  const late = daysBetween(followDay(lead), today);
  if (late <= 0) return 'heute';
  return `<span class="overdue">seit ${late} ${late === 1 ? 'Tag' : 'Tagen'} fällig</span>`;
}

function dueRow(id, lead, today) {
  const status = lead.status;
  const info = Object.hasOwn(STATUS, status) ? STATUS[status] : null;
  const [primary, secondary] = Object.hasOwn(MOVES, status) ? MOVES[status] : [];
  const actions = [];
  if (primary) actions.push(`<button type="button" class="btn brand" data-move="${primary.to}">${esc(primary.label)}</button>`);
  if (status === 'geprueft' || status === 'brief') actions.push('<button type="button" class="btn-ghost" data-letter>Brief schreiben</button>');
  if (mailAllowed(lead)) actions.push('<button type="button" class="btn-ghost" data-mail>E-Mail schreiben</button>');
  if (status === 'geprueft') actions.push('<button type="button" class="btn-ghost" data-prompt>Claude-Prompt für Vorschau</button>');
  actions.push('<button type="button" class="btn-ghost" data-later>In 2 Tagen</button>');
  if (secondary) actions.push(`<button type="button" class="btn-ghost" data-move="${secondary.to}">${esc(secondary.label)}</button>`);
  actions.push(`<a class="btn-ghost" data-ext href="${esc(mapsUrl(lead))}">Maps</a>`);
  const label = statusLabel(status);
  return `<li class="item" data-id="${esc(id)}">${leadBadge(lead, beingAudited(lead.website))}<div>`
    + `<h3>${esc(lead.name)}</h3>`
    + metaLine(lead, ` · ${label ? `${esc(label)}, ` : ''}${dueText(lead, today)}`)
    + (info && info.next ? `<p class="next">${esc(info.next)}</p>` : '')
    + (lead.note ? `<p class="meta">Notiz: ${esc(lead.note)}</p>` : '')
    + `<div class="actions">${actions.join('')}</div></div></li>`;
}

function reminderRow(count) {
  const title = count === 1 ? 'Ein neuer Lead wartet' : `${count} neue Leads warten`;
  // A count, not a score: its own square badge, never the score's circle.
  return `<li class="item reminder"><span class="tally" title="Neue Leads">${count}</span><div>`
    + `<h3>${title} auf Prüfung</h3>`
    + '<p class="meta">Kurz auf Google und Maps schauen: Hat der Betrieb wirklich keine gute Website?</p>'
    + '<div class="actions"><button type="button" class="btn" data-goto="neu">Jetzt prüfen</button></div>'
    + '</div></li>';
}

// The Today list draws only the rows on screen; its first row may be the reminder.
const REMINDER = Symbol('reminder');
const dueDrawing = { fresh: 0, today: '' };
const dueRows = new VisibleRows($('#due-list'), (key) => (key === REMINDER
  ? reminderRow(dueDrawing.fresh)
  : (leadOf(key) ? dueRow(key, leadOf(key), dueDrawing.today) : VANISHED_ROW)), $('#view-today h1'));
const FROM_TODAY = { view: 'today', rows: dueRows };

export function renderToday() {
  const now = new Date();
  const today = isoDay(now);
  const stats = monthStats(leads(), me(), now);
  const month = now.toLocaleDateString('de-DE', { month: 'long' });
  $('#today-date').textContent = now.toLocaleDateString('de-DE', { weekday: 'long', day: 'numeric', month: 'long' });

  const cellCount = Math.min(Math.floor(stats.goal), GOAL_CELLS_MAX);
  let cells = '';
  for (let i = 0; i < cellCount; i += 1) cells += `<span${i < stats.won ? ' class="on"' : ''}></span>`;
  $('#goal').innerHTML = `<p class="goal-line"><strong>${esc(stats.won)}</strong> von ${esc(stats.goal)} Kunden im ${esc(month)}</p>`
    + `<div class="goal-bar" role="img" aria-label="${esc(stats.won)} von ${esc(stats.goal)} Kunden">${cells}</div>`
    + `<p class="goal-meta">Umsatz ${esc(month)} <strong>${esc(euro(stats.revenue))}</strong>`
    + ` · Pflege-Abos <strong>${esc(stats.careCount)}</strong> (${esc(euro(stats.careSum))} im Monat)`
    + ` · offene Angebote <strong>${esc(stats.open)}</strong></p>`;

  // Ordered as the lead list is: the oldest follow-up day first, then the best chance.
  const idOf = new Map();
  for (const [id, lead] of Object.entries(db.leads)) if (isDue(lead, today)) idOf.set(lead, id);
  const due = leadOrder([...idOf.keys()]).map((lead) => idOf.get(lead));
  // Each status is also a filter of the lead list: its count is the pipeline's.
  const perStatus = filterCounts(leads());
  const fresh = perStatus.neu;

  $('#due-title').textContent = due.length ? `Fällig (${due.length})` : 'Fällig';
  dueDrawing.fresh = fresh;
  dueDrawing.today = today;
  const keys = [...(fresh ? [REMINDER] : []), ...due];
  if (keys.length > 0) dueRows.show(keys);
  else dueRows.showStatic('');
  $('#due-empty').hidden = due.length > 0 || fresh > 0;

  $('#pipeline').innerHTML = Object.entries(STATUS)
    .filter(([key]) => key !== 'nein')
    .map(([key, info]) => {
      const n = perStatus[key];
      return `<li><button type="button" data-goto="${key}"><strong>${n}</strong><span>${esc(info.label)}</span></button></li>`;
    })
    .join('');
}

$('#view-today').addEventListener('click', (event) => {
  if (!(event.target instanceof Element)) return;
  const goto = event.target.closest('[data-goto]');
  if (goto) {
    open('leads', goto.dataset.goto);
    return;
  }
  const row = event.target.closest('[data-id]');
  if (!row) return;
  const id = row.dataset.id;
  const lead = leadOf(id);
  if (!lead) return;
  const move = event.target.closest('[data-move]');
  if (move) {
    setStatus(id, move.dataset.move);
    renderToday();
  } else if (event.target.closest('[data-later]')) {
    changeLead(id, { follow: addDays(isoDay(), 2) });
    renderToday();
  } else if (event.target.closest('[data-letter]')) {
    open('letter', id, FROM_TODAY);
  } else if (event.target.closest('[data-mail]')) {
    open('mail', id, FROM_TODAY);
  } else if (event.target.closest('[data-prompt]')) {
    open('prompt', id, FROM_TODAY);
  }
});
