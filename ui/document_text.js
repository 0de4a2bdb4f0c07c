// The document as JSON text for saving, in pieces. A year of leads is megabytes of text
// and every change saves the whole document: each lead's text is kept and written anew
// only when the lead changed, so a save checks each lead instead of writing all of them.
// The pieces joined are exactly JSON.stringify({ data: doc }).

const stringify = JSON.stringify;

const isPlain = (v) => v === null || (typeof v !== 'object' && typeof v !== 'function');

// The lead's fields as [key, value, key, value, …] to check it against later, with each
// list of plain values copied; null when a field holds anything else (such a lead is
// written anew each time, as a change inside it could not be seen).
function fieldsOf(lead) {
  if (lead === null || typeof lead !== 'object' || Array.isArray(lead)) return null;
  const fields = [];
  for (const key of Object.keys(lead)) {
    const value = lead[key];
    if (Array.isArray(value)) {
      if (!value.every(isPlain)) return null;
      fields.push(key, value.slice());
    } else if (isPlain(value)) {
      fields.push(key, value);
    } else {
      return null;
    }
  }
  return fields;
}

function sameItems(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

const hasOwn = Object.prototype.hasOwnProperty;

// Walks the fields in place (no list of keys is made): a save checks thousands of leads.
function unchanged(lead, fields) {
  let i = 0;
  for (const key in lead) {
    if (!hasOwn.call(lead, key)) continue;
    if (fields[i] !== key) return false;
    const value = lead[key];
    const kept = fields[i + 1];
    i += 2;
    if (value === kept) continue;
    if (!Array.isArray(value) || !Array.isArray(kept) || !sameItems(value, kept)) return false;
  }
  return i === fields.length;
}

export class DocumentText {
  constructor() {
    // Lead id → { lead, fields, piece, round }: the lead object as written, its fields then,
    // `,"id":{…}` (undefined for a value JSON leaves out), and the last save that had it.
    this.written = new Map();
    this.round = 0;
  }

  // Pieces of the text of { data: doc }.
  pieces(doc) {
    const out = ['{"data":{'];
    let first = true;
    for (const key of Object.keys(doc)) {
      const value = doc[key];
      const head = `${first ? '' : ','}${stringify(key)}:`;
      if (key === 'leads' && value !== null && typeof value === 'object' && !Array.isArray(value)
        && typeof value.toJSON !== 'function') {
        out.push(`${head}{`);
        this.leadPieces(value, out);
        out.push('}');
      } else {
        const text = stringify(value);
        if (text === undefined) continue;
        out.push(head + text);
      }
      first = false;
    }
    out.push('}}');
    return out;
  }

  leadPieces(leads, out) {
    this.round += 1;
    const { round } = this;
    const ids = Object.keys(leads);
    let first = true;
    for (const id of ids) {
      const lead = leads[id];
      let entry = this.written.get(id);
      if (!entry || entry.lead !== lead || entry.fields === null || !unchanged(lead, entry.fields)) {
        const text = stringify(lead);
        // Kept with the comma that comes before every lead but the first.
        entry = { lead, fields: fieldsOf(lead), piece: text === undefined ? undefined : `,${stringify(id)}:${text}`, round };
        this.written.set(id, entry);
      }
      entry.round = round;
      if (entry.piece === undefined) continue;
      out.push(first ? entry.piece.slice(1) : entry.piece);
      first = false;
    }
    // Leads that are gone are forgotten.
    if (this.written.size > ids.length) {
      for (const [id, entry] of this.written) if (entry.round !== round) this.written.delete(id);
    }
  }
}
