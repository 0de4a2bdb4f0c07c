// The lead list: filters, the query, each lead's controls, the selection and what it can do
// (a route, letters, a status), and the CSV export.
import { STATUS, isDue, toCsv, letterText, mailAllowed, validDay } from './flow.js';
import { FILTERS, matchesFilter, filterCounts, matchesQuery } from './lead_filters.js';
import { leadOrder } from './lead_order.js';
import { telUrl } from './phone_link.js';
import { printedText, markedText } from './notice_texts.js';
import { VisibleRows } from './visible_rows.js';
import { deliberateChoice } from './deliberate_choice.js';
import { $, esc, flash, textOf } from './dom.js';
import { invoke, openUrl, revealItemInDir, errorText } from './shell.js';
import { db, leads, leadOf, me, setStatus, setStatuses, changeLead, removeLead } from './state.js';
import { show, open, focusHeading } from './navigation.js';
import { leadBadge, metaLine, reasonsList, links, kmFormat, VANISHED_ROW } from './lead_markup.js';
import { beingAudited } from './audits_running.js';
import { copyIfFailed } from './clipboard.js';
import { printLetters } from './print_letters.js';

const ROUTE_MAX = 10;

let leadFilter = 'aktiv';
// The ticked leads' ids, in the order they were ticked.
const selected = new Set();

// Choices written once, before start-up runs.
$('#bulk-status').append(...Object.entries(STATUS).map(([key, info]) => new Option(info.label, key)));
const NUMBER_TEXT = /^\d+(\.\d+)?$/;
// Only these fields are written from the row's controls.
const EDIT_FIELDS = new Set(['follow', 'price', 'care', 'email', 'mailOk', 'note']);
const ARMED_MS = 3000;
const MAIL_HINT = 'Erst E-Mail eintragen und „E-Mail-Kontakt erlaubt“ ankreuzen (§ 7 UWG)';

// Browsers drop (and complain about) values that do not fit the input's type.
const numberValue = (v) => (NUMBER_TEXT.test(textOf(v)) ? textOf(v) : '');

function statusOptions(current) {
  return Object.entries(STATUS)
    .map(([key, info]) => `<option value="${key}"${key === current ? ' selected' : ''}>${esc(info.label)}</option>`)
    .join('');
}

function nextStep(lead) {
  const info = Object.hasOwn(STATUS, lead.status) ? STATUS[lead.status] : null;
  if (!info || !info.next) return '';
  return isDue(lead)
    ? `<p class="next overdue">Fällig: ${esc(info.next)}</p>`
    : `<p class="next">Nächster Schritt: ${esc(info.next)}</p>`;
}

// A note shows all its lines, up to NOTE_ROWS_MAX; a longer one scrolls. (Where the engine sizes
// fields by their content, the style lets wrapped lines count too.)
const NOTE_ROWS_MAX = 8;
const noteRows = (note) => Math.min(textOf(note).split('\n').length, NOTE_ROWS_MAX);

function editControls(lead) {
  const money = lead.status === 'kunde'
    ? '<span class="money">'
      + `<label>Preis €<input type="number" min="0" step="50" data-f="price" value="${esc(numberValue(lead.price))}" placeholder="${esc(me().price)}"></label>`
      + `<label>Pflege €/Monat<input type="number" min="0" step="1" data-f="care" value="${esc(numberValue(lead.care))}" placeholder="0"></label>`
      + '</span>'
    : '';
  return '<div class="edit">'
    + `<select data-f="status" aria-label="Status">${statusOptions(lead.status)}</select>`
    + `<label class="when">Wiedervorlage<input type="date" data-f="follow" value="${esc(validDay(lead.follow))}"></label>`
    + money
    + `<span class="mail"><label>E-Mail<input type="email" data-f="email" value="${esc(lead.email)}" placeholder="info@betrieb-beispiel.de" autocomplete="off"></label></span>`
    + `<label class="consent"><input type="checkbox" data-f="mailOk"${lead.mailOk === true ? ' checked' : ''}> E-Mail-Kontakt erlaubt</label>`
    + `<textarea data-f="note" rows="${noteRows(lead.note)}" aria-label="Notiz" placeholder="Notiz, z. B. Inhaber Jens, ab 9 Uhr da">${esc(lead.note)}</textarea>`
    + '</div>';
}

function mailButton(lead) {
  return mailAllowed(lead)
    ? '<button type="button" class="btn-ghost" data-mail>E-Mail schreiben</button>'
    : `<button type="button" class="btn-ghost" data-mail disabled title="${esc(MAIL_HINT)}">E-Mail schreiben</button>`;
}

function leadRow(id, lead) {
  const phone = textOf(lead.phone);
  const dial = telUrl(phone);
  const call = phone ? ` · ${dial ? `<a data-ext href="${esc(dial)}">${esc(phone)}</a>` : esc(phone)}` : '';
  const mail = mailButton(lead);
  return `<li class="item has-check" data-id="${esc(id)}">`
    + `<input type="checkbox" class="check" data-sel aria-label="${esc(`${textOf(lead.name)} auswählen`)}"${selected.has(id) ? ' checked' : ''}>`
    + `${leadBadge(lead, beingAudited(lead.website))}<div>`
    + `<h3>${esc(lead.name)}</h3>${metaLine(lead, call)}${reasonsList(lead.reasons)}${nextStep(lead)}`
    + editControls(lead)
    + '<div class="actions">'
    + '<button type="button" class="btn-ghost" data-letter>Brief schreiben</button>'
    + mail
    + '<button type="button" class="btn-ghost" data-prompt>Claude-Prompt</button>'
    + links(lead)
    + '<button type="button" class="btn-ghost danger" data-remove>Entfernen</button>'
    + '</div></div></li>';
}

// Only the rows on screen are drawn; the selection and every action work on the ids.
const leadRows = new VisibleRows($('#lead-list'), (id) => (leadOf(id) ? leadRow(id, leadOf(id)) : VANISHED_ROW),
  $('#view-leads h1'));
const FROM_LEADS = { view: 'leads', rows: leadRows };

let filtersDrawn = '';

// `fromTop`: a new filter or query starts the list at its first row. `focus`: the control that holds
// the focus or is taking it (see VisibleRows.show).
export function renderLeads({ fromTop = false, focus = document.activeElement } = {}) {
  const ids = Object.keys(db.leads);
  const q = $('#lead-q').value.trim().toLowerCase();
  const counts = filterCounts(leads());
  const filters = FILTERS.map((f) => `<button type="button" data-filter="${f.key}" aria-pressed="${f.key === leadFilter}">`
    + `${esc(f.label)} <span class="count">${counts[f.key]}</span></button>`).join('');
  // A keystroke in the query changes no count: the buttons (and a focus on one) stay.
  if (filters !== filtersDrawn) {
    const focused = focus?.closest('#status-filters [data-filter]')?.dataset.filter;
    $('#status-filters').innerHTML = filters;
    filtersDrawn = filters;
    if (focused) $(`#status-filters [data-filter="${focused}"]`)?.focus();
  }

  const idOf = new Map();
  const matching = [];
  for (const id of ids) {
    const lead = db.leads[id];
    if (!matchesFilter(lead, leadFilter) || !matchesQuery(lead, q)) continue;
    idOf.set(lead, id);
    matching.push(lead);
  }
  const listed = leadOrder(matching);
  $('#leads-empty').hidden = ids.length > 0;
  $('#csv-btn').disabled = ids.length === 0;
  if (listed.length > 0) leadRows.show(listed.map((lead) => idOf.get(lead)), { fromTop, focus });
  else leadRows.showStatic(ids.length > 0 ? '<li class="item note">Keine Leads in dieser Ansicht.</li>' : '', { focus });
  renderSelbar();
}

function renderSelbar() {
  for (const id of [...selected]) if (!leadOf(id)) selected.delete(id);
  $('#selbar').hidden = selected.size === 0;
  $('#sel-count').textContent = `${selected.size} ausgewählt`;
}

// The lead of the row an event happened in, with its id; null outside a row or for a vanished lead.
function rowLead(target) {
  const row = target instanceof Element ? target.closest('[data-id]') : null;
  if (!row) return null;
  const lead = leadOf(row.dataset.id);
  return lead ? { id: row.dataset.id, lead } : null;
}

$('#status-filters').addEventListener('click', (event) => {
  const button = event.target instanceof Element ? event.target.closest('[data-filter]') : null;
  if (!button) return;
  leadFilter = button.dataset.filter;
  renderLeads({ fromTop: true });
});

$('#lead-q').addEventListener('input', () => renderLeads({ fromTop: true }));

// A note grows with the lines typed into it.
$('#lead-list').addEventListener('input', (event) => {
  const field = event.target;
  if (field instanceof HTMLTextAreaElement && field.dataset.f === 'note') field.rows = noteRows(field.value);
});

$('#lead-list').addEventListener('change', (event) => {
  const found = rowLead(event.target);
  if (!found) return;
  const { id } = found;
  const control = event.target;
  if (control.matches('[data-sel]')) {
    // Unticking and ticking again puts the id last.
    selected.delete(id);
    if (control.checked) selected.add(id);
    renderSelbar();
    return;
  }
  const field = control.dataset.f;
  if (!EDIT_FIELDS.has(field)) return;
  changeLead(id, { [field]: control.type === 'checkbox' ? control.checked : control.value.trim(), updated: Date.now() });
  if (field === 'mailOk' || field === 'email') renderMailButton(id);
});

deliberateChoice($('#lead-list'), '[data-f="status"]', (select, focus) => {
  const found = rowLead(select);
  if (!found) return;
  setStatus(found.id, select.value);
  renderLeads({ focus });
});

// Consent and address decide only the row's mail button: it is drawn anew alone, so the
// control that the focus is moving to (Tab from the address) stays in the page.
function renderMailButton(id) {
  const button = leadRows.rowOf(id)?.querySelector('[data-mail]');
  const lead = leadOf(id);
  if (!button || !lead) return;
  const template = document.createElement('template');
  template.innerHTML = mailButton(lead);
  button.replaceWith(template.content.firstElementChild);
}

$('#lead-list').addEventListener('click', (event) => {
  const found = rowLead(event.target);
  if (!found) return;
  const { id } = found;
  const target = event.target;
  if (target.closest('[data-letter]')) {
    open('letter', id, FROM_LEADS);
  } else if (target.closest('[data-mail]')) {
    open('mail', id, FROM_LEADS);
  } else if (target.closest('[data-prompt]')) {
    open('prompt', id, FROM_LEADS);
  } else if (target.closest('[data-remove]')) {
    const button = target.closest('[data-remove]');
    if (button.dataset.armed === 'true') {
      removeLead(id);
      selected.delete(id);
      renderLeads();
      return;
    }
    button.dataset.armed = 'true';
    button.textContent = 'Wirklich entfernen?';
    setTimeout(() => {
      if (!button.isConnected) return;
      delete button.dataset.armed;
      button.textContent = 'Entfernen';
    }, ARMED_MS);
  }
});

$('#sel-clear').addEventListener('click', () => {
  selected.clear();
  renderLeads();
  // The selection bar went with the selection.
  focusHeading('leads');
});

deliberateChoice($('#selbar'), '#bulk-status', (select, focus) => {
  const status = select.value;
  if (!Object.hasOwn(STATUS, status)) return;
  // Also the ticked leads that the filter or the query hides.
  setStatuses(selected, status);
  select.value = '';
  renderLeads({ focus });
});

const hasCoordinates = (lead) => Number.isFinite(lead.lat) && Number.isFinite(lead.lon);

$('#route-btn').addEventListener('click', async () => {
  // Leads without coordinates are left out without a word.
  const stops = [...selected].map(leadOf).filter((lead) => lead && hasCoordinates(lead));
  if (stops.length > ROUTE_MAX) {
    flash('#leads-status', `Google Maps schafft per Link höchstens ${ROUTE_MAX} Stopps. Wähle ${stops.length - ROUTE_MAX} ab.`, true);
    return;
  }
  // The names as they were when the route was asked for.
  const names = stops.map((lead) => textOf(lead.name));
  flash('#leads-status', 'Route wird geplant …');
  try {
    const plan = await invoke('plan_route', { home: textOf(me().home), stops: stops.map((lead) => [lead.lat, lead.lon]) });
    await openUrl(textOf(plan && plan.url));
    const order = plan && Array.isArray(plan.order) ? plan.order : [];
    const visited = order.filter((i) => Number.isInteger(i) && i >= 0 && i < names.length).map((i) => names[i]);
    flash('#leads-status', `Route in Google Maps geöffnet (${kmFormat.format(Number(plan && plan.km) || 0)} km): ${visited.join(' → ')}`);
  } catch (err) {
    flash('#leads-status', errorText(err), true);
  }
});

$('#print-many').addEventListener('click', () => {
  const chosen = [...selected].filter((id) => leadOf(id));
  printLetters(chosen.map((id) => letterText(leadOf(id), me())));
  const n = chosen.length;
  flash('#leads-status', `${printedText(n)} `);
  const mark = document.createElement('button');
  mark.type = 'button';
  mark.id = 'mark-sent';
  mark.className = 'link';
  mark.textContent = 'Alle als „Brief verschickt“ markieren';
  mark.addEventListener('click', () => {
    setStatuses(chosen, 'brief');
    selected.clear();
    renderLeads();
    flash('#leads-status', markedText(n));
    // The button went with the notice it stood in.
    focusHeading('leads');
  });
  $('#leads-status').append(mark);
});

$('#csv-btn').addEventListener('click', async () => {
  const csv = toCsv(leads());
  const exported = Promise.resolve().then(() => invoke('export_csv', { csv }));
  const copyInstead = copyIfFailed(exported, csv);
  let path;
  try {
    path = await exported;
  } catch (err) {
    // Without a free Downloads folder (Android) the clipboard is the way out.
    try {
      await copyInstead();
      flash('#leads-status', 'CSV in die Zwischenablage kopiert – in Notizen oder Tabellen einfügen.');
    } catch {
      flash('#leads-status', errorText(err), true);
    }
    return;
  }
  flash('#leads-status', `Gespeichert: ${textOf(path)}`);
  Promise.resolve()
    .then(() => revealItemInDir(textOf(path)))
    .catch(() => {});
});


// Shows the list with this filter, and with this query when one is given.
export function openLeads(filter, query = null) {
  leadFilter = filter;
  if (query !== null) $('#lead-q').value = query;
  show('leads');
}
