// Filter, query and order rules of the lead list.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { FILTERS, matchesFilter, filterCounts, matchesQuery } = await import('../../ui/lead_filters.js');
const { leadOrder } = await import('../../ui/lead_order.js');

test('filter buttons: "Aktiv" first, then every status in pipeline order', () => {
  assert.deepEqual(
    FILTERS.map((f) => `${f.key} ${f.label}`),
    [
      'aktiv Aktiv',
      'neu Neu',
      'geprueft Chance bestätigt',
      'brief Brief verschickt',
      'besucht Gespräch geführt',
      'angebot Angebot verschickt',
      'kunde Kunde',
      'nein Kein Interesse',
    ],
  );
});

test('"aktiv" holds every lead but customers and turned-down ones; others match their status', () => {
  const statuses = ['neu', 'geprueft', 'brief', 'besucht', 'angebot', 'kunde', 'nein'];
  const active = statuses.filter((s) => matchesFilter({ status: s }, 'aktiv'));
  assert.deepEqual(active, ['neu', 'geprueft', 'brief', 'besucht', 'angebot']);
  for (const s of statuses) {
    assert.deepEqual(statuses.filter((f) => matchesFilter({ status: s }, f)), [s]);
  }
});

test('the filter counts are those of each filter, odd statuses included', () => {
  const statuses = ['neu', 'neu', 'kunde', 'nein', 'angebot', undefined, '', 'Kunde', 7, 'brief'];
  const leads = statuses.map((status) => ({ status }));
  const expected = Object.fromEntries(FILTERS.map((f) => [f.key, leads.filter((l) => matchesFilter(l, f.key)).length]));
  assert.deepEqual(filterCounts(leads), expected);
  assert.equal(filterCounts(leads).aktiv, 8);
});

test('the query searches name, address and trade label in any letter case', () => {
  const lead = { name: 'Bäckerei Sonne', address: 'Hauptstraße 1, 33602 Bielefeld', type: 'Bäckerei', city: 'Brackwede', place: 'Gütersloh' };
  const cases = [
    ['', true],
    ['  ', true],
    ['SONNE', true],
    ['bielefeld', true],
    [' 33602 ', true],
    ['bäckerei', true],
    ['sonne hauptstraße', true],
    ['brackwede', false],
    ['gütersloh', false],
  ];
  for (const [query, hit] of cases) assert.equal(matchesQuery(lead, query), hit, JSON.stringify(query));
  assert.equal(matchesQuery({ name: 'Ohne Adresse', city: 'Bielefeld' }, 'bielefeld'), false);
});

test('order: follow-up day ascending, none last; then score descending; ties keep stored order', () => {
  const leads = [
    { id: 'a', follow: '', score: 90 },
    { id: 'b', follow: '2026-04-10', score: 40 },
    { id: 'c', follow: '2026-04-02', score: 10 },
    { id: 'd', follow: '', score: null },
    { id: 'e', follow: '2026-04-02', score: 70 },
    { id: 'f', follow: '', score: 95 },
    { id: 'g', score: 0 },
    { id: 'h', follow: '2026-04-10', score: 40 },
  ];
  assert.deepEqual(
    leadOrder(leads).map((l) => l.id),
    ['e', 'c', 'b', 'h', 'f', 'a', 'd', 'g'],
  );
  assert.equal(leads[0].id, 'a', 'the stored list is left as it was');
});

test('order: a score stored as text counts as its number, an unreadable one as 0', () => {
  const leads = [
    { id: 'seventy', follow: '2026-04-02', score: 70 },
    { id: 'text', follow: '2026-04-02', score: '90' },
    { id: 'word', follow: '2026-04-02', score: 'hoch' },
    { id: 'empty', follow: '2026-04-02', score: '' },
    { id: 'ten', follow: '2026-04-02', score: 10 },
    { id: 'object', follow: '2026-04-02', score: { n: 99 } },
  ];
  assert.deepEqual(leadOrder(leads).map((l) => l.id), ['text', 'seventy', 'ten', 'word', 'empty', 'object']);
});
