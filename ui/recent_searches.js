// The search history's buttons.
import { validDay, noonOf } from './flow.js';

const countOf = (v) => (typeof v === 'number' && Number.isInteger(v) && v >= 0 ? v : null);

// The two lines of a history button; values that are not what the page stores are left out.
export function recentLabel(entry) {
  const place = typeof entry.place === 'string' ? entry.place : '';
  const radius = typeof entry.radius === 'number' && entry.radius > 0 && Number.isFinite(entry.radius) ? entry.radius : null;
  const at = validDay(entry.at);
  const day = at ? noonOf(at).toLocaleDateString('de-DE') : '';
  const total = countOf(entry.total);
  const chances = countOf(entry.chances);
  const counts = [total === null ? '' : `${total} Betriebe`, chances === null ? '' : `${chances} Chancen`].filter(Boolean).join(', ');
  return {
    title: radius === null ? place : `${place}, ${radius / 1000} km`,
    detail: [day, counts].filter(Boolean).join(' · '),
  };
}
