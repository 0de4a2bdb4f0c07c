// The search view: the search form with its history, and the results as their websites are checked.
import { STATUS, isoDay } from './flow.js';
import { recentLabel } from './recent_searches.js';
import { VisibleRows } from './visible_rows.js';
import { $, $$, esc, flash } from './dom.js';
import { invoke, listen, errorText } from './shell.js';
import { db, leadOf, putLeads, takeAudit, addSearch } from './state.js';
import { scoreBadge, metaLine, reasonsList, links } from './lead_markup.js';
import { startAudits, endAudits } from './audits_running.js';
import { open, focusInSight, focusNextTo, focusHeading, focusFollowed } from './navigation.js';

const CATS = [
  { key: 'handwerk', label: 'Handwerk', on: true },
  { key: 'gastro', label: 'Gastronomie', on: true },
  { key: 'beauty', label: 'Friseur & Beauty', on: true },
  { key: 'gesundheit', label: 'Gesundheit', on: true },
  { key: 'handel', label: 'Einzelhandel', on: false },
  { key: 'dienst', label: 'Büro & Dienstleistung', on: true },
];

const REDRAW_MS = 150;
const ROWS_MAX = 300;
const TOP_SCORE = 80;
const TOP_MAX = 20;
const UNSCORED_RANK = 60;
const CHANCE = 50;
const FALLBACK_REASONS = ['Konnte nicht geprüft werden'];

let results = [];
let lastSearch = null;
let auditing = { done: 0, total: 0 };
let redrawTimer = null;

// Choices written once, before start-up runs.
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
  const unlock = lockSearchButton();
  flash('#search-status', 'Betriebe werden geladen … (bis zu 30 Sekunden)');
  let answer;
  try {
    answer = await invoke('search', { place, radius, cats });
  } catch (err) {
    unlock();
    flash('#search-status', errorText(err), true);
    return;
  }
  unlock();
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

// The button is locked while the search runs. A locked button cannot hold the focus: if it had it,
// the focus waits on the view's heading and comes back with the answer, unless the user moved it.
function lockSearchButton() {
  const button = $('#search-btn');
  const heading = $('#view-search h1');
  const hadFocus = document.activeElement === button;
  button.disabled = true;
  if (hadFocus) focusInSight(heading);
  return () => {
    button.disabled = false;
    if (hadFocus && document.activeElement === heading) focusInSight(button);
  };
}

// In one column the results stand below the form, out of sight after a search: they are scrolled up,
// but a focus in the form that the user follows (the button, a history entry, the place) stays in sight.
function bringResultsIntoView() {
  const area = $('.results');
  if (area.getBoundingClientRect().top <= window.innerHeight / 2) return;
  area.scrollIntoView({ block: 'start' });
  const focused = document.activeElement;
  if (focusFollowed() && focused && $('#search-form').contains(focused)) focused.scrollIntoView({ block: 'nearest' });
}

async function runAudit() {
  const urls = [...new Set(results
    .filter((r) => unscored(r) && typeof r.website === 'string' && r.website !== '')
    .map((r) => r.website))];
  auditing = { done: 0, total: urls.length };
  renderSummary();
  if (urls.length) {
    startAudits(urls);
    try {
      await invoke('audit_sites', { urls });
    } catch {
      // Per-site failures arrive as reasons; a failed run leaves the fallback below.
    }
    endAudits(urls);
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
    takeAudit(url, outcome.score, outcome.reasons);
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
  addSearch(entry);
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

const kept = (r) => [String(r.id), toLead(r)];

$('#result-list').addEventListener('click', (event) => {
  if (!(event.target instanceof Element)) return;
  const row = event.target.closest('[data-rid]');
  if (!row) return;
  const id = row.dataset.rid;
  if (event.target.closest('[data-save]')) {
    const r = results.find((x) => String(x.id) === id);
    if (!r || leadOf(id)) return;
    putLeads([kept(r)]);
    renderResults();
  } else if (event.target.closest('[data-open]')) {
    const lead = leadOf(id);
    if (!lead) return;
    open('leads', 'aktiv', lead.name === null || lead.name === undefined ? '' : String(lead.name));
  }
});

$('#save-top').addEventListener('click', (event) => {
  const button = event.currentTarget;
  const top = topCandidates();
  if (top.length === 0) return;
  const hadFocus = document.activeElement === button;
  putLeads(top.map(kept));
  renderResults();
  // Kept the last candidates: the locked button gives the focus on to the list.
  if (hadFocus && button.disabled) focusNextTo(button);
});

$('#min-score').addEventListener('change', renderResults);

// The history as last drawn: an entry with the focus keeps it where it is drawn anew.
let recentDrawn = [];

export function renderRecent() {
  const focused = document.activeElement?.closest('#recent-list [data-recent]');
  const was = focused ? recentDrawn[Number(focused.dataset.recent)] : undefined;
  $('#recent').hidden = db.searches.length === 0;
  $('#recent-list').innerHTML = db.searches.map((s, i) => {
    const label = recentLabel(s);
    return `<li><button type="button" data-recent="${i}"><bdi>${esc(label.title)}</bdi><small>${esc(label.detail)}</small></button></li>`;
  }).join('');
  recentDrawn = db.searches;
  if (!focused) return;
  // The same search (run again, it stands first now), else the entry at the same place.
  const same = was ? db.searches.findIndex((s) => s.place === was.place && s.radius === was.radius) : -1;
  const at = same >= 0 ? same : Math.min(Number(focused.dataset.recent), db.searches.length - 1);
  const entry = $(`#recent-list [data-recent="${at}"]`);
  if (entry) focusInSight(entry);
  else focusHeading('search');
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
