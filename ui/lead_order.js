// Which lead comes first in a list.
import { followDay } from './flow.js';

// A score as a number; one stored as text ("90", a hand-edited file) counts as that number,
// an absent or unreadable one as 0.
function scoreOf(lead) {
  const n = typeof lead.score === 'number' || typeof lead.score === 'string' ? Number(lead.score) : NaN;
  return Number.isFinite(n) ? n : 0;
}

// The order of the lead list and of Today's due leads: follow-up day first (none last), then
// the best chance; a stable sort keeps the stored order among equals. Returns a new list.
export function leadOrder(leads) {
  // Keys are taken once per lead, not once per comparison.
  const keyed = leads.map((lead) => ({ lead, day: followDay(lead), score: scoreOf(lead) }));
  keyed.sort((a, b) => {
    if (a.day !== b.day) {
      if (!a.day) return 1;
      if (!b.day) return -1;
      return a.day < b.day ? -1 : 1;
    }
    return b.score - a.score;
  });
  return keyed.map((k) => k.lead);
}
