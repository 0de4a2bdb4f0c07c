// The document (leads, settings, searches) and its saving. Only this module changes the document: the
// views read it and change it through the functions below, which save (all but takeAudit). It knows
// no page: what a save came to is told to whoever app.js wires (onSaveOutcome).
import { DEFAULTS, moveTo, STATUS } from './flow.js';
import { settingsInEffect } from './settings_checks.js';
import { DocumentText } from './document_text.js';
import { invoke, jsonText, errorText, isRecord } from './shell.js';

// Leads live in an object without prototype, so that any id, "__proto__" too, is a key of its own.
const leadTable = (entries = []) => Object.assign(Object.create(null), Object.fromEntries(entries));

export let db = { leads: leadTable(), settings: { ...DEFAULTS }, searches: [] };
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
// Told of every change as it is saved (the navigation's counts).
let changed = () => {};
// Told of each save's answer: { error } (null when it went through) and whether it is the newest
// save answered so far, whose outcome the warning shows.
let saveOutcome = () => {};

export const isLoaded = () => stateLoaded;
export const folderKnown = () => folderExists;

export function whenChanged(callback) {
  changed = callback;
}

export function onSaveOutcome(callback) {
  saveOutcome = callback;
}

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

// The loaded document becomes the page's: from now on changes are saved.
export function takeLoaded(stored) {
  db = documentFrom(stored);
  stateLoaded = true;
  folderExists = isRecord(stored) && Object.keys(stored).length > 0;
}

export function leads() {
  return Object.values(db.leads);
}

export function leadOf(id) {
  return Object.hasOwn(db.leads, id) ? db.leads[id] : null;
}

export function me() {
  return settingsInEffect(DEFAULTS, db.settings);
}

function save() {
  changed();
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
        answered(number, null);
      }, (err) => {
        answered(number, errorText(err));
      });
  });
}

function answered(number, error) {
  const newest = number > newestSaveAnswered;
  if (newest) newestSaveAnswered = number;
  saveOutcome({ error, newest });
}

export function setStatus(id, status) {
  const lead = leadOf(id);
  if (!lead || !Object.hasOwn(STATUS, status)) return;
  db.leads[id] = moveTo(lead, status);
  save();
}

// Moves each of these leads that is still there; one save for all.
export function setStatuses(ids, status) {
  if (!Object.hasOwn(STATUS, status)) return;
  for (const id of ids) {
    const lead = leadOf(id);
    if (lead) db.leads[id] = moveTo(lead, status);
  }
  save();
}

// Fields of a lead that is still there, written into its record.
export function changeLead(id, changes) {
  const lead = leadOf(id);
  if (!lead) return;
  Object.assign(lead, changes);
  save();
}

// New leads, or leads replaced whole: [id, lead] pairs.
export function putLeads(entries) {
  for (const [id, lead] of entries) db.leads[id] = lead;
  save();
}

export function removeLead(id) {
  delete db.leads[id];
  save();
}

// Every lead with this website takes its audit's outcome. Not saved here: the search that ran the
// audit saves its history, and with it these, when the run ends.
export function takeAudit(url, score, reasons) {
  for (const lead of leads()) {
    if (lead.website === url) {
      lead.score = score;
      lead.reasons = reasons;
    }
  }
}

export function setSettings(settings) {
  db.settings = settings;
  save();
}

const HISTORY_MAX = 8;

// The newest search first; an older one with the same place and radius makes way.
export function addSearch(entry) {
  db.searches = [entry, ...db.searches.filter((s) => !(s.place === entry.place && s.radius === entry.radius))]
    .slice(0, HISTORY_MAX);
  save();
}
