// The page's entry: wires the views to each other and to the document, and starts the page.
// Each view lives in a module of its own; the document and its saving live in state.js.
import { NOT_LOADED_ALERT, saveFailedAlert, saveFailedText } from './notice_texts.js';
import { $, flash } from './dom.js';
import { invoke, openUrl, errorText, isRecord } from './shell.js';
import { db, me, takeLoaded, whenChanged, onSaveOutcome } from './state.js';
import { show, onShow, onOpen, renderNav } from './navigation.js';
import { showSaveAlert, showSetAside } from './notices.js';
import { keepClearOfBars } from './sticky_bars.js';
import { openLetter, openMail, openPrompt } from './compose_view.js';
import { renderLeads, openLeads } from './leads_view.js';
import { renderToday } from './today_view.js';
import { renderRecent } from './search_view.js';
import { fillSettings } from './settings_view.js';
import { checkUpdate } from './update_dialog.js';

keepClearOfBars();
whenChanged(renderNav);
// A failed save says so in the lead list's status line; the warning beside the navigation
// follows the newest save answered.
onSaveOutcome(({ error, newest }) => {
  if (error !== null) flash('#leads-status', saveFailedText(error), true);
  if (newest) showSaveAlert(error === null ? '' : saveFailedAlert(error));
});
onShow('today', renderToday);
onShow('leads', renderLeads);
onOpen('leads', openLeads);
onOpen('letter', openLetter);
onOpen('mail', openMail);
onOpen('prompt', openPrompt);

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

// Marks for timing the start from outside (tests/bench): the modules evaluated, the first view shown, ready.
async function start() {
  performance.mark('welm:modules');
  const faces = firstFaces();
  // Both asked for by first_calls.js, in this order: the path does not wait for the document's answer.
  // Answers that are already there take no further turn: the first view is drawn in this one.
  const first = window.__FIRST_CALLS__ || {};
  const loading = first.load_state || Promise.resolve().then(() => invoke('load_state'));
  const locating = first.data_file || Promise.resolve().then(() => invoke('data_file'));
  try {
    try {
      const stored = await loading;
      takeLoaded(stored);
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
    performance.mark('welm:first-view');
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
  performance.mark('welm:ready');
  setTimeout(() => checkUpdate(platform), 1500);
}

start();
