// The lead list's filters by status and its query.
import { STATUS } from './flow.js';

// Leads come from a file the page wrote earlier: read each field defensively.
const str = (v) => (v === undefined || v === null ? '' : String(v));

export const FILTERS = Object.freeze([
  Object.freeze({ key: 'aktiv', label: 'Aktiv' }),
  ...Object.entries(STATUS).map(([key, info]) => Object.freeze({ key, label: info.label })),
]);

// `aktiv` is every lead still in play: neither won nor turned down.
export function matchesFilter(lead, key) {
  if (key === 'aktiv') return lead.status !== 'nein' && lead.status !== 'kunde';
  return lead.status === key;
}

// How many leads each filter holds, by filter key: one pass over the leads, whose statuses
// are then counted into the filters.
export function filterCounts(leads) {
  const perStatus = new Map();
  for (const lead of leads) perStatus.set(lead.status, (perStatus.get(lead.status) ?? 0) + 1);
  const counts = {};
  for (const f of FILTERS) {
    counts[f.key] = 0;
    for (const [status, n] of perStatus) if (matchesFilter({ status }, f.key)) counts[f.key] += n;
  }
  return counts;
}

// The query searches name, address and trade label, in any letter case.
// Each keystroke searches every lead: a lead's searched text is built once and kept
// while its name, address and trade stay the same.
const searchedTexts = new WeakMap();

function searchedText(lead) {
  const kept = searchedTexts.get(lead);
  if (kept && kept.name === lead.name && kept.address === lead.address && kept.type === lead.type) return kept.text;
  const text = [lead.name, lead.address, lead.type].map(str).join(' ').toLowerCase();
  searchedTexts.set(lead, { name: lead.name, address: lead.address, type: lead.type, text });
  return text;
}

export function matchesQuery(lead, query) {
  const q = str(query).trim().toLowerCase();
  return q === '' || searchedText(lead).includes(q);
}
