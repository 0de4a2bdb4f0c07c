// Markup shared by the rows of the search results, the lead list and the Today list.
// Values are escaped here; callers escape their own values in the markup they pass in.
import { esc } from './dom.js';

const query = (text) => encodeURIComponent(text);

function googleUrl(r) {
  return `https://www.google.com/search?q=${query(`${r.name ?? ''} ${r.city || r.place || ''}`)}`;
}

export function mapsUrl(r) {
  return `https://www.google.com/maps/search/?api=1&query=${query(`${r.name ?? ''} ${r.address || r.place || ''}`)}`;
}

export function scoreBadge(score) {
  if (score === null || score === undefined) {
    return '<span class="score wait" title="Website wird geprüft">prüft</span>';
  }
  const n = Number(score);
  const level = n >= 80 ? ' high' : n >= 50 ? ' mid' : '';
  return `<span class="score${level}" title="Chance: ${esc(score)} von 100">${esc(score)}</span>`;
}

// A lead's badge says "prüft" only while its website is being audited (`beingAudited`); a lead kept
// during an audit that ended without a score (in this run or before a restart) says it was not checked.
export function leadBadge(lead, beingAudited) {
  const unscoredLead = lead.score === null || lead.score === undefined;
  if (!unscoredLead || beingAudited) return scoreBadge(lead.score);
  return '<span class="score none" title="Website nicht geprüft">–</span>';
}

export function reasonsList(reasons) {
  if (!Array.isArray(reasons) || reasons.length === 0) return '';
  return `<ul class="reasons">${reasons.map((r) => `<li>${esc(r)}</li>`).join('')}</ul>`;
}

export const kmFormat = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 1 });

// `extra` is ready markup: callers escape their own values in it.
export function metaLine(r, extra = '') {
  let html = `<bdi>${esc(r.type)}</bdi>`;
  if (r.address) html += ` · <bdi>${esc(r.address)}</bdi>`;
  if (r.km !== undefined && r.km !== null) html += ` · ${esc(kmFormat.format(r.km))} km`;
  return `<p class="meta">${html}${extra}</p>`;
}

export function links(r) {
  let html = `<a class="btn-ghost" data-ext href="${esc(googleUrl(r))}">Google prüfen</a>`
    + `<a class="btn-ghost" data-ext href="${esc(mapsUrl(r))}">Maps</a>`;
  // Only a web address opens; anything else stored (a hand-edited file) would do nothing.
  if (typeof r.website === 'string' && /^https?:\/\//i.test(r.website)) {
    html += `<a class="btn-ghost" data-ext href="${esc(r.website)}">Seite öffnen</a>`;
  }
  return html;
}

// A lead removed since its list was drawn leaves an empty row until the next drawing.
export const VANISHED_ROW = '<li hidden></li>';
