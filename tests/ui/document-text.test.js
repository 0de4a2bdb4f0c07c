// The saved document's text, written in pieces with each unchanged lead's text kept:
// after any change, the pieces joined must be exactly the whole document written anew.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { DocumentText } = await import('../../ui/document_text.js');

const leadTable = (entries) => Object.assign(Object.create(null), Object.fromEntries(entries));

const lead = (n) => ({
  id: `node/${n}`, name: `Betrieb ${n} – „Süd“`, score: n % 100, reasons: ['Kein HTTPS', 'Alt'],
  status: 'neu', follow: '', mailOk: false, km: n / 7, note: '',
});

function newDocument() {
  return {
    leads: leadTable([1, 2, 3].map((n) => [`node/${n}`, lead(n)])),
    settings: { name: 'Jana', goal: 6 },
    searches: [{ place: 'Bielefeld', at: '2026-12-01' }],
  };
}

function expectSame(writer, doc, step) {
  assert.equal(writer.pieces(doc).join(''), JSON.stringify({ data: doc }), step);
}

test('every kind of change reaches the text, whether made in place or by replacing', () => {
  const changes = [
    ['a field set in place', (d) => { d.leads['node/1'].note = 'Chef ab 9 da'; }],
    ['a list replaced', (d) => { d.leads['node/2'].reasons = ['Neu']; }],
    ['a list changed in place', (d) => { d.leads['node/2'].reasons.push('Noch einer'); }],
    ['a list item changed in place', (d) => { d.leads['node/2'].reasons[0] = 'Anders'; }],
    ['a field added', (d) => { d.leads['node/3'].price = '800'; }],
    ['a field removed', (d) => { delete d.leads['node/3'].price; }],
    ['a field removed and added again (moves last)', (d) => { const l = d.leads['node/1']; const s = l.score; delete l.score; l.score = s; }],
    ['the lead replaced by a copy with a change', (d) => { d.leads['node/1'] = { ...d.leads['node/1'], status: 'brief' }; }],
    ['a nested object changed in place', (d) => { d.leads['node/1'].extra = { a: 1 }; }],
    ['…and again', (d) => { d.leads['node/1'].extra.a = 2; }],
    ['a list of objects changed in place', (d) => { d.leads['node/2'].facts = [{ k: 1 }]; }],
    ['…and again', (d) => { d.leads['node/2'].facts[0].k = 2; }],
    ['a field left undefined', (d) => { d.leads['node/3'].follow = undefined; }],
    ['a number that JSON writes as null', (d) => { d.leads['node/3'].km = NaN; }],
    ['…set again', (d) => { d.leads['node/3'].km = Number.NaN; }],
    ['a lead removed', (d) => { delete d.leads['node/2']; }],
    ['a lead added', (d) => { d.leads['node/9'] = lead(9); }],
    ['an id that is no plain name', (d) => { d.leads.__proto__ = lead(4); }],
    ['a lead that is no object', (d) => { d.leads['node/7'] = 7; }],
    ['a lead left undefined', (d) => { d.leads['node/8'] = undefined; }],
    ['settings changed in place', (d) => { d.settings.goal = 8; }],
    ['a top-level value left undefined', (d) => { d.extra = undefined; }],
    ['the leads replaced as a whole', (d) => { d.leads = leadTable([['node/5', lead(5)]]); }],
    ['no leads at all', (d) => { d.leads = leadTable([]); }],
  ];
  const doc = newDocument();
  const writer = new DocumentText();
  expectSame(writer, doc, 'first text');
  for (const [what, change] of changes) {
    change(doc);
    expectSame(writer, doc, what);
    expectSame(writer, doc, `${what}, written again unchanged`);
  }
});

test('random changes over many saves keep the text exact', () => {
  // A small fixed-seed generator: the same run every time.
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const values = ['', 'x', 'ü – „q“', 0, -0, 1.5, 1e21, true, false, null, ['a'], ['a', 'b'], { o: 1 }];
  const doc = newDocument();
  const writer = new DocumentText();
  for (let round = 0; round < 2000; round += 1) {
    const ids = Object.keys(doc.leads);
    const id = ids.length ? ids[random(ids.length)] : 'node/1';
    const target = doc.leads[id];
    switch (random(6)) {
      case 0: if (target && typeof target === 'object') target[['note', 'score', 'reasons', 'x'][random(4)]] = values[random(values.length)]; break;
      case 1: if (target && Array.isArray(target.reasons)) target.reasons.push('r'); break;
      case 2: doc.leads[id] = { ...lead(random(50)), id }; break;
      case 3: delete doc.leads[id]; break;
      case 4: doc.leads[`node/${random(50)}`] = lead(random(50)); break;
      default: if (target && typeof target === 'object') delete target[['note', 'score', 'x'][random(3)]];
    }
    expectSame(writer, doc, `round ${round}`);
  }
});
