// The document (leads, settings, searches) and its saving. Only this module replaces the document;
// the views change its contents and call save().
import { DEFAULTS, settingsInEffect, moveTo, STATUS, saveFailedAlert, saveFailedText } from './flow.js';
import { DocumentText } from './document_text.js';
import { flash } from './dom.js';
import { invoke, jsonText, errorText, isRecord } from './shell.js';
import { showSaveAlert } from './notices.js';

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

export const isLoaded = () => stateLoaded;
export const folderKnown = () => folderExists;

export function whenChanged(callback) {
  changed = callback;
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

export function save() {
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

export function setStatus(id, status) {
  const lead = leadOf(id);
  if (!lead || !Object.hasOwn(STATUS, status)) return;
  db.leads[id] = moveTo(lead, status);
  save();
}
