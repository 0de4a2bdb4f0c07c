// The page module: wires the views to the rules in flow.js and to the back end.
// Everything from the data file, a map server or a website reaches the page as
// text: through esc() in markup (attributes always double-quoted) or textContent.
import {
  STATUS, MOVES, isoDay, addDays, daysBetween, moveTo, isDue, monthStats, euro, newer,
  toCsv, letterText, MAIL_KINDS, mailKindFor, mailDraft, mailAllowed, mailOpening, mailOpenFailed,
  sentKind, sentStep, FILTERS, matchesFilter, filterCounts, matchesQuery, leadOrder,
  followDay, validDay, DEFAULTS, statusLabel, telUrl, printedText, markedText, isEmailAddress, settingsInEffect, recentLabel,
  setAsideNotice, NOT_LOADED_ALERT, saveFailedAlert, saveFailedText, printPieces,
} from './flow.js';
import {
  buildPrompt, cachedAnalysis, needsAnalysis, analysingText, stillShowingPrompt, wordCount, promptStatus,
} from './prompt.js';
import { VisibleRows } from './visible_rows.js';
import { constraintMessage } from './field_rules.js';
import { DocumentText } from './document_text.js';
import { deliberateChoice } from './deliberate_choice.js';

// ---- bridge to the shell ----

const shell = window.__SHELL__;
const { invoke, jsonText } = shell.core;
const { listen } = shell.event;
const { openUrl, revealItemInDir } = shell.opener;

// ---- constant tables ----

const CATS = [
  { key: 'handwerk', label: 'Handwerk', on: true },
  { key: 'gastro', label: 'Gastronomie', on: true },
  { key: 'beauty', label: 'Friseur & Beauty', on: true },
  { key: 'gesundheit', label: 'Gesundheit', on: true },
  { key: 'handel', label: 'Einzelhandel', on: false },
  { key: 'dienst', label: 'Büro & Dienstleistung', on: true },
];

const ROUTE_MAX = 10;

const HISTORY_MAX = 8;
const REDRAW_MS = 150;
const ROWS_MAX = 300;
const TOP_SCORE = 80;
const TOP_MAX = 20;
const UNSCORED_RANK = 60;
const CHANCE = 50;
const FALLBACK_REASONS = ['Konnte nicht geprüft werden'];
// A goal bar wider than this says nothing more and would only slow the page.
const GOAL_CELLS_MAX = 100;

// ---- page state ----

// Leads live in an object without prototype, so that any id, "__proto__" too, is a key of its own.
const leadTable = (entries = []) => Object.assign(Object.create(null), Object.fromEntries(entries));

let db = { leads: leadTable(), settings: { ...DEFAULTS }, searches: [] };
let savePending = false;
// Keeps each lead's text between saves: a save writes only the leads that changed.
const documentText = new DocumentText();
// Saving waits for a successful load, so a failed load can never overwrite the user's file.
let stateLoaded = false;
// Numbers the saves sent; the answer of the newest one answered decides the warning.
let savesSent = 0;
let newestSaveAnswered = 0;
// Whether the data folder is known to exist: something was loaded from it or a save went through.
let folderExists = false;
let results = [];
let lastSearch = null;
let auditing = { done: 0, total: 0 };
let redrawTimer = null;
let leadFilter = 'aktiv';
const selected = new Set();
let letterId = null;
let backView = 'leads';
let mode = 'letter';

// ---- helpers ----

const $ = (selector, root = document) => root.querySelector(selector);
const $$ = (selector, root = document) => [...root.querySelectorAll(selector)];

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function esc(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

// The shell rejects with the bare error text; anything else is turned into text.
function errorText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return String(err);
}

function flash(selector, message, error = false) {
  const el = $(selector);
  if (!el) return;
  el.textContent = message;
  el.classList.toggle('error', Boolean(error) && message !== '');
}

function leads() {
  return Object.values(db.leads);
}

function leadOf(id) {
  return Object.hasOwn(db.leads, id) ? db.leads[id] : null;
}

function me() {
  return settingsInEffect(DEFAULTS, db.settings);
}

function save() {
  renderNav();
  if (!stateLoaded || savePending) return;
  savePending = true;
  // db is read when the microtask runs: one save_state per turn, with every change of that turn.
  queueMicrotask(() => {
    savePending = false;
    savesSent += 1;
    const number = savesSent;
    Promise.resolve()
      .then(() => invoke('save_state', jsonText(documentText.pieces(db))))
      .then(() => {
        folderExists = true;
        if (number > newestSaveAnswered) {
          newestSaveAnswered = number;
          showSaveAlert('');
        }
      }, (err) => {
        flash('#leads-status', saveFailedText(errorText(err)), true);
        if (number > newestSaveAnswered) {
          newestSaveAnswered = number;
          showSaveAlert(saveFailedAlert(errorText(err)));
        }
      });
  });
}

// The warning beside the navigation, seen from every view until changes are saved again.
function showSaveAlert(message) {
  const alert = $('#save-alert');
  alert.textContent = message;
  alert.hidden = message === '';
}

function renderNav() {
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

function show(view) {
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
  if (view === 'today') renderToday();
  if (view === 'leads') renderLeads();
  // The control that switched the view went out of sight with its own: the new view's heading takes the focus.
  if (document.activeElement?.closest('.view')?.hidden) focusHeading(view);
}

// Where the focus goes when the control that held it is gone and nothing of its kind is left nearby.
function focusHeading(view) {
  $(`#view-${view} h1`)?.focus({ preventScroll: true });
}

const query = (text) => encodeURIComponent(text);

function googleUrl(r) {
  return `https://www.google.com/search?q=${query(`${r.name ?? ''} ${r.city || r.place || ''}`)}`;
}

function mapsUrl(r) {
  return `https://www.google.com/maps/search/?api=1&query=${query(`${r.name ?? ''} ${r.address || r.place || ''}`)}`;
}

function scoreBadge(score) {
  if (score === null || score === undefined) {
    return '<span class="score wait" title="Website wird geprüft">prüft</span>';
  }
  const n = Number(score);
  const level = n >= 80 ? ' high' : n >= 50 ? ' mid' : '';
  return `<span class="score${level}" title="Chance: ${esc(score)} von 100">${esc(score)}</span>`;
}

// Websites whose audit runs now, each with the number of runs that check it.
const checking = new Map();

// A lead's badge says "prüft" only while its website is being checked; a lead kept during
// a check that ended without a score (in this run or before a restart) says it was not checked.
function leadBadge(lead) {
  const unscoredLead = lead.score === null || lead.score === undefined;
  if (!unscoredLead || checking.has(lead.website)) return scoreBadge(lead.score);
  return '<span class="score none" title="Website nicht geprüft">–</span>';
}

function reasonsList(reasons) {
  if (!Array.isArray(reasons) || reasons.length === 0) return '';
  return `<ul class="reasons">${reasons.map((r) => `<li>${esc(r)}</li>`).join('')}</ul>`;
}

const kmFormat = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 1 });

// `extra` is ready markup: callers escape their own values in it.
function metaLine(r, extra = '') {
  let html = `<bdi>${esc(r.type)}</bdi>`;
  if (r.address) html += ` · <bdi>${esc(r.address)}</bdi>`;
  if (r.km !== undefined && r.km !== null) html += ` · ${esc(kmFormat.format(r.km))} km`;
  return `<p class="meta">${html}${extra}</p>`;
}

function links(r) {
  let html = `<a class="btn-ghost" data-ext href="${esc(googleUrl(r))}">Google prüfen</a>`
    + `<a class="btn-ghost" data-ext href="${esc(mapsUrl(r))}">Maps</a>`;
  // Only a web address opens; anything else stored (a hand-edited file) would do nothing.
  if (typeof r.website === 'string' && /^https?:\/\//i.test(r.website)) {
    html += `<a class="btn-ghost" data-ext href="${esc(r.website)}">Seite öffnen</a>`;
  }
  return html;
}

// The style hides an empty date field's pale stand-in date by the value attribute: kept in step with the value.
document.addEventListener('input', (event) => {
  const field = event.target;
  if (field instanceof HTMLInputElement && field.type === 'date') field.setAttribute('value', field.value);
});

// One handler for every click: view switches and links that leave the window.
document.addEventListener('click', (event) => {
  if (!(event.target instanceof Element)) return;
  const switcher = event.target.closest('[data-view]');
  if (switcher) show(switcher.dataset.view);
  const link = event.target.closest('a[data-ext]');
  if (link) {
    event.preventDefault();
    Promise.resolve()
      .then(() => openUrl(link.href))
      .catch(() => {});
  }
});

// ---- settings ----

function fillSettings() {
  const form = $('#settings-form');
  for (const [key, value] of Object.entries(me())) {
    const control = form.elements.namedItem(key);
    if (control && 'value' in control) control.value = value === null || value === undefined ? '' : String(value);
  }
  checkEmailField();
  for (const field of ruledFields()) checkRuledField(field);
}

// Fields with a rule of their own (number bounds and steps, required, a pattern): their message is
// written from that rule in German, with an example that fits.
const ruledFields = () => $$('#settings-form :is([min], [max], [step], [required], [pattern])');

function checkRuledField(field) {
  field.setCustomValidity('');
  const rule = {
    min: field.min, max: field.max, step: field.step, title: field.title, unit: field.dataset.unit,
    example: DEFAULTS[field.name],
  };
  field.setCustomValidity(constraintMessage(rule, field.validity, field.value));
}

for (const field of ruledFields()) field.addEventListener('input', () => checkRuledField(field));

// The address is checked here, not by the engine: its own check refuses international domains.
function checkEmailField() {
  const field = $('#s-email');
  const value = field.value.trim();
  field.setCustomValidity(value === '' || isEmailAddress(value)
    ? ''
    : 'Bitte eine gültige E-Mail-Adresse eingeben, z. B. name@beispiel.de.');
}

$('#s-email').addEventListener('input', checkEmailField);

const SETTINGS_KEYS = ['name', 'phone', 'street', 'email', 'city', 'web', 'home', 'goal', 'price', 'care'];
const SAVED_SHOWN_MS = 2500;

// Runs only once the form's own checks (goal, price step, care, e-mail) have passed.
$('#settings-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const form = event.currentTarget;
  const settings = {};
  for (const key of SETTINGS_KEYS) {
    const control = form.elements.namedItem(key);
    if (control && 'value' in control) settings[key] = control.value;
  }
  // As the engine's e-mail field did: blanks around the address are not part of it.
  if (typeof settings.email === 'string') settings.email = settings.email.trim();
  db.settings = settings;
  save();
  const place = $('#place');
  if (place.value === '') place.value = settings.home ?? '';
  if (stateLoaded) flash('#settings-status', 'Gespeichert.');
  else flash('#settings-status', 'Nicht gespeichert – die Daten konnten beim Start nicht geladen werden.', true);
  // Each save clears the line on its own schedule, whatever it shows by then.
  setTimeout(() => flash('#settings-status', ''), SAVED_SHOWN_MS);
});

$('#open-data').addEventListener('click', () => {
  // Before the first save there is no data file, and no folder to show it in.
  if (stateLoaded && !folderExists) {
    flash('#settings-status', 'Den Ordner gibt es erst nach dem ersten Speichern – zum Beispiel hier mit „Speichern“.');
    return;
  }
  Promise.resolve()
    .then(() => revealItemInDir($('#data-path').textContent))
    .catch(() => {});
});

// ---- update dialog ----

const DOWNLOAD_PAGE = 'welm.pemko.de/download';
const MOBILE = ['android', 'ios'];

const nonEmptyText = (v) => typeof v === 'string' && v !== '';

// Notes come from the network: always plain text, line breaks kept by the style.
function showUpdate(version, notes, action, label) {
  $('#update-title').textContent = `Welm ${version} ist da`;
  $('#update-notes').textContent = nonEmptyText(notes) ? notes : 'Eine neue Version ist verfügbar.';
  const go = $('#update-go');
  go.textContent = label;
  go.disabled = false;
  flash('#update-status', '');
  go.onclick = async () => {
    go.disabled = true;
    try {
      await action();
    } catch (err) {
      flash('#update-status', `Update fehlgeschlagen: ${errorText(err)}. Lade es auf ${DOWNLOAD_PAGE} herunter.`, true);
      go.disabled = false;
    }
  };
  const dialog = $('#update');
  if (!dialog.open) {
    dialog.showModal();
    // The notes scroll and so would take the first focus; the action keeps it.
    go.focus();
  }
}

$('#update-later').addEventListener('click', () => $('#update').close());

function installAction(offer) {
  return async () => {
    let total = 0;
    let received = 0;
    await offer.downloadAndInstall((progress) => {
      const data = progress && isRecord(progress.data) ? progress.data : {};
      if (progress?.event === 'Started') {
        const size = Number(data.contentLength);
        total = Number.isFinite(size) && size > 0 ? size : 0;
      } else if (progress?.event === 'Progress') {
        const chunk = Number(data.chunkLength);
        if (Number.isFinite(chunk) && chunk > 0) received += chunk;
        // A server that sends more than it announced must not show more than 100 %.
        flash('#update-status', total > 0 ? `Lädt … ${Math.min(100, Math.round((received / total) * 100))} %` : 'Lädt …');
      } else if (progress?.event === 'Finished') {
        flash('#update-status', 'Wird installiert, Welm startet gleich neu …');
      }
    });
    await shell.process.relaunch();
  };
}

// The mobile path compares versions itself; the desktop updater decides on its own.
async function checkUpdate(platform) {
  let running = '0.0.0';
  try {
    running = await shell.app.getVersion();
  } catch {
    running = '0.0.0';
  }
  if (MOBILE.includes(platform)) {
    let info = null;
    try {
      info = await invoke('latest_release');
    } catch {
      return;
    }
    if (!isRecord(info) || !nonEmptyText(info.version) || !isRecord(info.android)) return;
    const url = info.android.url;
    // The link is handed to the system: only a web address, never another scheme.
    if (!nonEmptyText(url) || !/^https?:\/\//i.test(url)) return;
    if (!newer(info.version, running)) return;
    showUpdate(info.version, info.notes, () => openUrl(url), 'Neue APK herunterladen');
    return;
  }
  const updater = shell.updater;
  if (!updater || typeof updater.check !== 'function') return;
  let offer = null;
  try {
    offer = await updater.check();
  } catch {
    return;
  }
  if (!isRecord(offer) || typeof offer.downloadAndInstall !== 'function') return;
  showUpdate(offer.version, offer.body, installAction(offer), 'Jetzt aktualisieren');
}

// ---- lead list, letters, e-mails and prompt ----

const textOf = (v) => (v === null || v === undefined ? '' : String(v));
const NUMBER_TEXT = /^\d+(\.\d+)?$/;
// Only these fields are written from the row's controls.
const EDIT_FIELDS = new Set(['follow', 'price', 'care', 'email', 'mailOk', 'note']);
const ARMED_MS = 3000;
const COPIED_MS = 2000;
const MAIL_HINT = 'Erst E-Mail eintragen und „E-Mail-Kontakt erlaubt“ ankreuzen (§ 7 UWG)';

// Browsers drop (and complain about) values that do not fit the input's type.
const numberValue = (v) => (NUMBER_TEXT.test(textOf(v)) ? textOf(v) : '');

function writeClipboard(text) {
  return Promise.resolve().then(() => navigator.clipboard.writeText(text));
}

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
    + `${leadBadge(lead)}<div>`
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
// A lead removed since the list was drawn leaves an empty row until the next drawing.
const VANISHED_ROW = '<li hidden></li>';
const leadRows = new VisibleRows($('#lead-list'), (id) => (leadOf(id) ? leadRow(id, leadOf(id)) : VANISHED_ROW),
  $('#view-leads h1'));

let filtersDrawn = '';

// `fromTop`: a new filter or query starts the list at its first row.
function renderLeads({ fromTop = false } = {}) {
  const ids = Object.keys(db.leads);
  const q = $('#lead-q').value.trim().toLowerCase();
  const counts = filterCounts(leads());
  const filters = FILTERS.map((f) => `<button type="button" data-filter="${f.key}" aria-pressed="${f.key === leadFilter}">`
    + `${esc(f.label)} <span class="count">${counts[f.key]}</span></button>`).join('');
  // A keystroke in the query changes no count: the buttons (and a focus on one) stay.
  if (filters !== filtersDrawn) {
    const focused = document.activeElement?.closest('#status-filters [data-filter]')?.dataset.filter;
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
  if (listed.length > 0) leadRows.show(listed.map((lead) => idOf.get(lead)), { fromTop });
  else leadRows.showStatic(ids.length > 0 ? '<li class="item note">Keine Leads in dieser Ansicht.</li>' : '');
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
  const { id, lead } = found;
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
  lead[field] = control.type === 'checkbox' ? control.checked : control.value.trim();
  lead.updated = Date.now();
  save();
  if (field === 'mailOk' || field === 'email') renderMailButton(id);
});

deliberateChoice($('#lead-list'), '[data-f="status"]', (select) => {
  const found = rowLead(select);
  if (!found) return;
  setStatus(found.id, select.value);
  renderLeads();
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
    openLetter(id, 'leads');
  } else if (target.closest('[data-mail]')) {
    openMail(id, 'leads');
  } else if (target.closest('[data-prompt]')) {
    openPrompt(id, 'leads');
  } else if (target.closest('[data-remove]')) {
    const button = target.closest('[data-remove]');
    if (button.dataset.armed === 'true') {
      delete db.leads[id];
      selected.delete(id);
      save();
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

// On narrow windows the top bar sticks as well: the selection bar must stick below it, not behind it.
const sideBar = $('.side');
new ResizeObserver(() => {
  document.documentElement.style.setProperty('--side-h', `${sideBar.offsetHeight}px`);
}).observe(sideBar);

$('#sel-clear').addEventListener('click', () => {
  selected.clear();
  renderLeads();
  // The selection bar went with the selection.
  focusHeading('leads');
});

deliberateChoice($('#selbar'), '#bulk-status', (select) => {
  const status = select.value;
  if (!Object.hasOwn(STATUS, status)) return;
  // Also the ticked leads that the filter or the query hides.
  for (const id of selected) {
    const lead = leadOf(id);
    if (lead) db.leads[id] = moveTo(lead, status);
  }
  select.value = '';
  save();
  renderLeads();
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
    for (const id of chosen) {
      const lead = leadOf(id);
      if (lead) db.leads[id] = moveTo(lead, 'brief');
    }
    selected.clear();
    save();
    renderLeads();
    flash('#leads-status', markedText(n));
    // The button went with the notice it stood in.
    focusHeading('leads');
  });
  $('#leads-status').append(mark);
});

// The engine lets the page write the clipboard only while it handles the click, not once a command has
// answered: the copy is asked for at the click, and its text arrives only when the attempt has failed.
// After a success the copy is dropped and the clipboard keeps what it held.
function copyIfFailed(attempt, text) {
  const clipboard = navigator.clipboard;
  if (typeof ClipboardItem !== 'function' || !clipboard || typeof clipboard.write !== 'function') {
    return () => writeClipboard(text);
  }
  const blob = attempt.then(() => { throw new Error('not needed'); }, () => new Blob([text], { type: 'text/plain' }));
  // A clipboard that refuses at once never reads the item: its dropped text is no error of the page.
  blob.catch(() => {});
  let copied;
  try {
    copied = clipboard.write([new ClipboardItem({ 'text/plain': blob })]);
  } catch (err) {
    copied = Promise.reject(err);
  }
  copied.catch(() => {});
  return () => copied;
}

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

// The control of a lead row that opened the compose view, for the focus to go back to.
let opener = null;

// The compose view: one lead, one mode (letter, mail or prompt), one way back.
function compose(id, origin, newMode, title) {
  const active = document.activeElement;
  if (!$('#view-letter').contains(active)) {
    const rows = [leadRows, dueRows].find((list) => list.list.contains(active));
    opener = rows ? { rows, kept: rows.focusedControl(), keys: rows.keys } : null;
  }
  letterId = id;
  backView = origin === 'today' ? 'today' : 'leads';
  mode = newMode;
  const view = $('#view-letter');
  view.dataset.mode = newMode;
  for (const el of $$('[data-for]', view)) el.hidden = !el.dataset.for.split(' ').includes(newMode);
  $('#letter-title').textContent = title;
  flash('#compose-status', '');
  show('letter');
}

function openLetter(id, origin) {
  const lead = leadOf(id);
  if (!lead) return;
  compose(id, origin, 'letter', `Brief an ${textOf(lead.name)}`);
  $('#letter').value = letterText(lead, me());
}

function openMail(id, origin) {
  const lead = leadOf(id);
  if (!lead || !mailAllowed(lead)) return;
  compose(id, origin, 'mail', `E-Mail an ${textOf(lead.name)}`);
  $('#mail-to').value = textOf(lead.email);
  $('#mail-kind').value = mailKindFor(lead.status);
  fillMail();
}

function fillMail() {
  const lead = leadOf(letterId);
  if (!lead) return;
  const draft = mailDraft(lead, me(), $('#mail-kind').value);
  $('#mail-subject').value = draft.subject;
  $('#letter').value = draft.body;
}

// One page block per letter; the texts go in as plain text, never as markup. Addresses stand in
// blocks of their own that do not break.
function printLetters(texts) {
  const pages = texts.map((text) => {
    const page = document.createElement('div');
    page.className = 'page';
    for (const piece of printPieces(text)) {
      if (!piece.whole) {
        page.append(piece.text);
        continue;
      }
      const whole = document.createElement('span');
      whole.className = 'whole';
      whole.textContent = piece.text;
      page.append(whole);
    }
    return page;
  });
  $('#print').replaceChildren(...pages);
  window.print();
}

async function copyText(button, text, label) {
  let reset = false;
  setTimeout(() => {
    reset = true;
    button.textContent = label;
  }, COPIED_MS);
  let outcome;
  try {
    await writeClipboard(text);
    outcome = 'Kopiert';
  } catch {
    const area = $('#letter');
    area.focus();
    area.select();
    outcome = 'Markiert – jetzt Strg+C';
  }
  // A clipboard slower than the timer leaves the label as it was.
  if (!reset) button.textContent = outcome;
}

async function openPrompt(id, origin, fresh = false) {
  const lead = leadOf(id);
  if (!lead) return;
  compose(id, origin, 'prompt', `Claude-Prompt: ${textOf(lead.name)}`);
  let analysis = cachedAnalysis(lead, fresh);
  if (needsAnalysis(lead, analysis)) {
    $('#letter').value = '';
    flash('#compose-status', analysingText(lead));
    try {
      const answer = await invoke('analyze_site', { url: textOf(lead.website) });
      analysis = isRecord(answer) ? answer : null;
    } catch {
      analysis = null;
    }
    // The record the document holds now: a status change meanwhile replaced it, a removal dropped it.
    const current = leadOf(id);
    if (analysis && current) {
      current.siteInfo = analysis;
      save();
    }
    if (!stillShowingPrompt({ mode, letterId }, id)) return;
  }
  const area = $('#letter');
  area.value = buildPrompt(leadOf(id) ?? lead, analysis, me());
  flash('#compose-status', promptStatus(analysis, wordCount(area.value)));
}

// Back to the list, with the focus on the control that opened the view (or where its row stood).
function leaveCompose() {
  show(backView);
  if (opener?.kept) opener.rows.focusNear(opener.kept, opener.keys);
  opener = null;
}

$('#letter-back').addEventListener('click', leaveCompose);

deliberateChoice($('#view-letter'), '#mail-kind', () => fillMail());

$('#print-btn').addEventListener('click', () => printLetters([$('#letter').value]));

$('#copy-btn').addEventListener('click', (event) => copyText(event.currentTarget, $('#letter').value, 'Text kopieren'));

$('#prompt-copy').addEventListener('click', (event) => copyText(event.currentTarget, $('#letter').value, 'Prompt kopieren'));

$('#prompt-redo').addEventListener('click', () => {
  if (letterId !== null) openPrompt(letterId, backView, true);
});

$('#mail-open').addEventListener('click', async () => {
  const body = $('#letter').value;
  const opening = mailOpening($('#mail-to').value, $('#mail-subject').value, body);
  if (opening.copyBodyFirst) {
    try {
      await writeClipboard(body);
    } catch {
      // The link still carries the text; the copy is only a spare.
    }
  }
  try {
    await openUrl(opening.url);
    flash('#compose-status', opening.done);
  } catch (err) {
    flash('#compose-status', mailOpenFailed(err), true);
  }
});

$('#sent-btn').addEventListener('click', () => {
  const lead = leadOf(letterId);
  if (!lead) return;
  const step = sentStep(lead, sentKind(mode, $('#mail-kind').value));
  if (step.status) {
    setStatus(letterId, step.status);
  } else {
    lead.follow = step.follow;
    save();
  }
  leaveCompose();
});

// ---- pipeline and the Today view ----

function setStatus(id, status) {
  const lead = leadOf(id);
  if (!lead || !Object.hasOwn(STATUS, status)) return;
  db.leads[id] = moveTo(lead, status);
  save();
}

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
  return `<li class="item" data-id="${esc(id)}">${leadBadge(lead)}<div>`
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

function renderToday() {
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
    leadFilter = goto.dataset.goto;
    show('leads');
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
    lead.follow = addDays(isoDay(), 2);
    save();
    renderToday();
  } else if (event.target.closest('[data-letter]')) {
    openLetter(id, 'today');
  } else if (event.target.closest('[data-mail]')) {
    openMail(id, 'today');
  } else if (event.target.closest('[data-prompt]')) {
    openPrompt(id, 'today');
  }
});

// ---- search and live audit results ----

// Choices written once, before start-up runs.
$('#bulk-status').append(...Object.entries(STATUS).map(([key, info]) => new Option(info.label, key)));
$('#mail-kind').append(...MAIL_KINDS.map((kind) => new Option(kind.label, kind.key)));
$('#cats').innerHTML = CATS.map((c) => `<label><input type="checkbox" name="cat" value="${c.key}"${c.on ? ' checked' : ''}> ${esc(c.label)}</label>`).join('');

const unscored = (r) => r.score === null || r.score === undefined;
const isChance = (r) => !unscored(r) && r.score >= CHANCE;
const rank = (r) => (unscored(r) ? UNSCORED_RANK : Number(r.score));
const distance = (r) => (typeof r.km === 'number' ? r.km : Infinity);
// Array sort is stable: rows equal in both keys keep the back end's order.
const byChance = (a, b) => rank(b) - rank(a) || distance(a) - distance(b) || 0;

$('#search-form').addEventListener('submit', (event) => {
  event.preventDefault();
  runSearch();
});

async function runSearch() {
  const field = $('#place');
  const place = field.value.trim();
  const cats = $$('#cats input[name="cat"]:checked').map((box) => box.value);
  field.removeAttribute('aria-invalid');
  if (!place) {
    field.setAttribute('aria-invalid', 'true');
    field.focus();
    flash('#search-status', 'Bitte einen Ort eingeben.', true);
    return;
  }
  if (cats.length === 0) {
    flash('#search-status', 'Mindestens eine Branche auswählen.', true);
    return;
  }
  const radius = Number($('#radius').value);
  const button = $('#search-btn');
  button.disabled = true;
  flash('#search-status', 'Betriebe werden geladen … (bis zu 30 Sekunden)');
  let answer;
  try {
    answer = await invoke('search', { place, radius, cats });
  } catch (err) {
    button.disabled = false;
    flash('#search-status', errorText(err), true);
    return;
  }
  button.disabled = false;
  const found = answer && Array.isArray(answer.businesses) ? answer.businesses : [];
  lastSearch = { place, radius, cats };
  // The answer's records are the page's own: each takes the place without a copy.
  results = found.filter((b) => b && typeof b === 'object');
  for (const r of results) r.place = answer.place;
  flash('#search-status', results.length ? '' : 'Keine Betriebe gefunden. Größeren Umkreis oder mehr Branchen wählen.');
  renderResults();
  bringResultsIntoView();
  runAudit();
}

// In one column the results stand below the form, out of sight after a search: they are scrolled up.
function bringResultsIntoView() {
  const area = $('.results');
  if (area.getBoundingClientRect().top > window.innerHeight / 2) area.scrollIntoView({ block: 'start' });
}

async function runAudit() {
  const urls = [...new Set(results
    .filter((r) => unscored(r) && typeof r.website === 'string' && r.website !== '')
    .map((r) => r.website))];
  auditing = { done: 0, total: urls.length };
  renderSummary();
  if (urls.length) {
    for (const url of urls) checking.set(url, (checking.get(url) ?? 0) + 1);
    try {
      await invoke('audit_sites', { urls });
    } catch {
      // Per-site failures arrive as reasons; a failed run leaves the fallback below.
    }
    for (const url of urls) {
      const runs = checking.get(url) - 1;
      if (runs > 0) checking.set(url, runs);
      else checking.delete(url);
    }
  }
  for (const r of results) {
    if (unscored(r)) {
      r.score = 50;
      r.reasons = [...FALLBACK_REASONS];
    }
  }
  auditing.done = auditing.total;
  rememberSearch();
  renderResults();
}

listen('audit', (event) => {
  auditing.done += 1;
  const outcome = event && event.payload;
  const url = outcome && outcome.url;
  // A row or lead without a website must never match a malformed event.
  if (typeof url === 'string' && url !== '') {
    for (const r of results) {
      if (r.website === url) {
        r.score = outcome.score;
        r.reasons = outcome.reasons;
        changedRows.add(r);
      }
    }
    for (const lead of leads()) {
      if (lead.website === url) {
        lead.score = outcome.score;
        lead.reasons = outcome.reasons;
      }
    }
  }
  scheduleResults();
});

// Rows that audit events changed since the list was last drawn.
const changedRows = new Set();

// Events are drawn together, at most 150 ms after the first one that is not yet shown, so the
// progress also moves under a steady stream of events.
function scheduleResults() {
  if (redrawTimer === null) redrawTimer = setTimeout(updateResults, REDRAW_MS);
}

// After audit events: the summary, and of the rows only those that changed, moved or came
// into view; the others stay as they are drawn.
function updateResults() {
  redrawTimer = null;
  const changed = new Set(changedRows);
  changedRows.clear();
  const visible = visibleResults();
  if (results.length === 0 || $('#result-bar').hidden || visible.length === 0 || resultRows.keys.length === 0) {
    renderResults();
    return;
  }
  renderSummary();
  const more = visible.length - ROWS_MAX;
  // The note's count may have changed: it is drawn anew each time.
  changed.add(MORE_ROWS);
  moreRows = more;
  resultRows.refresh([...visible.slice(0, ROWS_MAX), ...(more > 0 ? [MORE_ROWS] : [])], changed);
}

function rememberSearch() {
  if (!lastSearch) return;
  const entry = {
    place: lastSearch.place,
    radius: lastSearch.radius,
    cats: [...lastSearch.cats],
    at: isoDay(),
    total: results.length,
    chances: results.filter(isChance).length,
  };
  db.searches = [entry, ...db.searches.filter((s) => !(s.place === entry.place && s.radius === entry.radius))]
    .slice(0, HISTORY_MAX);
  save();
  renderRecent();
}

function visibleResults() {
  const min = Number($('#min-score').value);
  return results
    .filter((r) => {
      const lead = leadOf(r.id);
      if (lead && lead.status === 'nein') return false;
      return unscored(r) || r.score >= min;
    })
    .sort(byChance);
}

function topCandidates() {
  return results
    .filter((r) => !unscored(r) && r.score >= TOP_SCORE && !leadOf(r.id))
    .sort(byChance)
    .slice(0, TOP_MAX);
}

function renderSummary() {
  const chances = results.filter(isChance).length;
  let html = `<strong>${results.length}</strong> Betriebe · <strong>${chances}</strong> Chancen`;
  if (auditing.done < auditing.total) html += ` · Websites geprüft: ${auditing.done} von ${auditing.total}`;
  $('#summary').innerHTML = html;
  const top = topCandidates().length;
  const button = $('#save-top');
  button.textContent = top ? `Top ${top} merken` : 'Alle großen Chancen gemerkt';
  button.disabled = top === 0;
}

function resultRow(r) {
  const lead = leadOf(r.id);
  const keep = lead
    ? `<button type="button" class="btn-ghost" data-open>${esc(Object.hasOwn(STATUS, lead.status) ? STATUS[lead.status].label : lead.status)}</button>`
    : '<button type="button" class="btn" data-save>Merken</button>';
  return `<li class="item" data-rid="${esc(r.id)}">${scoreBadge(r.score)}<div>`
    + `<h3>${esc(r.name)}</h3>${metaLine(r)}${reasonsList(r.reasons)}`
    + `<div class="actions">${links(r)}${keep}</div></div></li>`;
}

function renderResults() {
  clearTimeout(redrawTimer);
  redrawTimer = null;
  changedRows.clear();
  if (results.length === 0) {
    $('#result-bar').hidden = true;
    $('#results-empty').hidden = false;
    resultRows.showStatic('');
    return;
  }
  $('#result-bar').hidden = false;
  $('#results-empty').hidden = true;
  renderSummary();
  drawResultRows(visibleResults());
}

// The first ROWS_MAX rows make the list; of them only those on screen are drawn.
const MORE_ROWS = Symbol('more');
let moreRows = 0;
const resultRows = new VisibleRows($('#result-list'), (key) => (key === MORE_ROWS
  ? `<li class="item note">… und ${moreRows} weitere. Oben „Große Chancen“ wählen oder den Umkreis verkleinern.</li>`
  : resultRow(key)), $('#view-search h1'));

function drawResultRows(visible) {
  if (visible.length === 0) {
    resultRows.showStatic('<li class="item note">Keine Treffer mit dieser Chance. Wähle oben „Alle Betriebe“ oder vergrößere den Umkreis.</li>');
    return;
  }
  moreRows = visible.length - ROWS_MAX;
  resultRows.show([...visible.slice(0, ROWS_MAX), ...(moreRows > 0 ? [MORE_ROWS] : [])]);
}

function toLead(r) {
  const now = Date.now();
  const lead = { ...r, status: 'neu', note: '', follow: '', price: '', care: '', wonAt: '', created: now, updated: now };
  if (Array.isArray(r.reasons)) lead.reasons = [...r.reasons];
  return lead;
}

function keep(r) {
  db.leads[String(r.id)] = toLead(r);
}

$('#result-list').addEventListener('click', (event) => {
  if (!(event.target instanceof Element)) return;
  const row = event.target.closest('[data-rid]');
  if (!row) return;
  const id = row.dataset.rid;
  if (event.target.closest('[data-save]')) {
    const r = results.find((x) => String(x.id) === id);
    if (!r || leadOf(id)) return;
    keep(r);
    save();
    renderResults();
  } else if (event.target.closest('[data-open]')) {
    const lead = leadOf(id);
    if (!lead) return;
    leadFilter = 'aktiv';
    $('#lead-q').value = lead.name === null || lead.name === undefined ? '' : String(lead.name);
    show('leads');
  }
});

$('#save-top').addEventListener('click', () => {
  const top = topCandidates();
  if (top.length === 0) return;
  top.forEach(keep);
  save();
  renderResults();
});

$('#min-score').addEventListener('change', renderResults);

function renderRecent() {
  $('#recent').hidden = db.searches.length === 0;
  $('#recent-list').innerHTML = db.searches.map((s, i) => {
    const label = recentLabel(s);
    return `<li><button type="button" data-recent="${i}"><bdi>${esc(label.title)}</bdi><small>${esc(label.detail)}</small></button></li>`;
  }).join('');
}

$('#recent-list').addEventListener('click', (event) => {
  if (!(event.target instanceof Element)) return;
  const button = event.target.closest('[data-recent]');
  if (!button) return;
  // One search at a time, as with the form's own button.
  if ($('#search-btn').disabled) return;
  const entry = db.searches[Number(button.dataset.recent)];
  if (!entry) return;
  $('#place').value = entry.place === null || entry.place === undefined ? '' : String(entry.place);
  // A radius the selection does not offer (a hand-edited file) leaves it as it is.
  if ([...$('#radius').options].some((option) => option.value === String(entry.radius))) {
    $('#radius').value = String(entry.radius);
  }
  const cats = Array.isArray(entry.cats) ? entry.cats : [];
  for (const box of $$('#cats input[name="cat"]')) box.checked = cats.includes(box.value);
  $('#search-form').requestSubmit();
});

// ---- start-up ----

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// Only the three keys of the document survive; broken entries are dropped so no view trips on them.
function documentFrom(stored) {
  const source = isRecord(stored) ? stored : {};
  const leadsIn = isRecord(source.leads) ? source.leads : {};
  return {
    leads: leadTable(Object.entries(leadsIn).filter(([, lead]) => isRecord(lead))),
    settings: { ...DEFAULTS, ...(isRecord(source.settings) ? source.settings : {}) },
    searches: Array.isArray(source.searches) ? source.searches.filter(isRecord) : [],
  };
}

// The faces of the first view, asked for at once (the page preloads their files): the window shows the
// view once they are there, so no text is drawn in a fallback font first. A face that fails is not waited for,
// nor one slower than a second. Faces already loaded are not waited for at all (null), so the view can be
// drawn in the turn the module runs in.
const FIRST_FACES = ['700 1em Excon', '500 1em Excon', '400 1em "Funnel Sans"'];
const FACES_WAIT_MS = 1000;

function firstFaces() {
  if (FIRST_FACES.every((face) => document.fonts.check(face))) return null;
  const loads = Promise.all(FIRST_FACES.map((face) => document.fonts.load(face).catch(() => [])));
  return Promise.race([loads, new Promise((resolve) => { setTimeout(resolve, FACES_WAIT_MS); })]);
}


// Where the user lands, whatever view: which unreadable data files the back end set aside.
function showSetAside(paths) {
  const message = setAsideNotice(paths);
  $('#set-aside-text').textContent = message;
  $('#set-aside').hidden = message === '';
}

$('#set-aside-close').addEventListener('click', () => showSetAside([]));

async function start() {
  const faces = firstFaces();
  // Both asked for by first_calls.js, in this order: the path does not wait for the document's answer.
  // Answers that are already there take no further turn: the first view is drawn in this one.
  const first = window.__FIRST_CALLS__ || {};
  const loading = first.load_state || Promise.resolve().then(() => invoke('load_state'));
  const locating = first.data_file || Promise.resolve().then(() => invoke('data_file'));
  try {
    try {
      const stored = await loading;
      db = documentFrom(stored);
      stateLoaded = true;
      folderExists = isRecord(stored) && Object.keys(stored).length > 0;
      if (isRecord(stored)) showSetAside(stored.setAside);
    } catch (err) {
      flash('#leads-status', `Daten konnten nicht geladen werden: ${errorText(err)}`, true);
      showSaveAlert(NOT_LOADED_ALERT);
    }
    let path = '';
    try {
      path = await locating;
    } catch {
      path = '';
    }
    // The first view is drawn and shown in the same turn, so it is never seen without it.
    if (faces) await faces;
    $('#data-path').textContent = typeof path === 'string' ? path : '';
    const newest = db.searches[0];
    const place = newest && newest.place ? newest.place : me().home;
    $('#place').value = place === null || place === undefined ? '' : String(place);
    fillSettings();
    renderRecent();
    renderNav();
    show(Object.keys(db.leads).length > 0 ? 'today' : 'search');
  } finally {
    delete document.documentElement.dataset.starting;
  }
  let platform = '';
  try {
    platform = await invoke('platform');
  } catch {
    platform = '';
  }
  platform = typeof platform === 'string' ? platform : '';
  document.documentElement.dataset.platform = platform;
  setTimeout(() => checkUpdate(platform), 1500);
}

start();
