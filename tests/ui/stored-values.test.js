// Odd values of a hand-edited data file count as missing instead of showing as odd texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';

process.env.TZ = 'Europe/Berlin';
const { followDay, isDue, statusLabel } = await import('../../ui/flow.js');
const { leadOrder } = await import('../../ui/lead_order.js');
const { settingsInEffect } = await import('../../ui/settings_checks.js');
const { recentLabel } = await import('../../ui/recent_searches.js');

test('a follow-up that is no calendar day counts as none', () => {
  const cases = [
    ['2026-03-01', '2026-03-01'],
    ['1', ''],
    [1, ''],
    ['2026-3-1', ''],
    ['2026-02-30', ''],
    ['2026-03-01T10:00', ''],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ];
  for (const [follow, day] of cases) {
    assert.equal(followDay({ follow }), day, JSON.stringify(follow));
    assert.equal(isDue({ follow }, '2026-04-01'), day !== '', JSON.stringify(follow));
  }
  const order = leadOrder([{ id: 'odd', follow: '1' }, { id: 'day', follow: '2026-04-01' }]);
  assert.deepEqual(order.map((l) => l.id), ['day', 'odd']);
});

test('status labels, empty for a missing or unknown status', () => {
  assert.equal(statusLabel('geprueft'), 'Chance bestätigt');
  for (const status of [undefined, null, '', 'toString', '__proto__', 'fertig', 7]) assert.equal(statusLabel(status), '', String(status));
});

test('settings in effect: stored text and numbers win, other values count as missing', () => {
  const defaults = { price: 800, care: 29, goal: 6, web: 'w.de/betriebe', home: '' };
  const stored = { price: '', care: { euro: 5 }, goal: null, web: ['x'], home: 'Brackwede', name: true, phone: 'NaN', city: Number.NaN };
  assert.deepEqual(settingsInEffect(defaults, stored), { price: '', care: 29, goal: 6, web: 'w.de/betriebe', home: 'Brackwede', phone: 'NaN' });
  assert.deepEqual(settingsInEffect(defaults, undefined), defaults);
});

test('a history entry shows only the values that are what the page stores', () => {
  const entry = { place: 'Bielefeld', radius: 2000, cats: [], at: '2026-03-01', total: 3, chances: 1 };
  const cases = [
    [{}, { title: 'Bielefeld, 2 km', detail: '1.3.2026 · 3 Betriebe, 1 Chancen' }],
    [{ radius: 'x' }, { title: 'Bielefeld', detail: '1.3.2026 · 3 Betriebe, 1 Chancen' }],
    [{ radius: null }, { title: 'Bielefeld', detail: '1.3.2026 · 3 Betriebe, 1 Chancen' }],
    [{ radius: 1500 }, { title: 'Bielefeld, 1.5 km', detail: '1.3.2026 · 3 Betriebe, 1 Chancen' }],
    [{ place: { name: 'x' } }, { title: ', 2 km', detail: '1.3.2026 · 3 Betriebe, 1 Chancen' }],
    [{ at: 'gestern' }, { title: 'Bielefeld, 2 km', detail: '3 Betriebe, 1 Chancen' }],
    [{ at: '2026-02-30' }, { title: 'Bielefeld, 2 km', detail: '3 Betriebe, 1 Chancen' }],
    [{ total: '3', chances: -1 }, { title: 'Bielefeld, 2 km', detail: '1.3.2026' }],
    [{ total: 0, chances: 0 }, { title: 'Bielefeld, 2 km', detail: '1.3.2026 · 0 Betriebe, 0 Chancen' }],
  ];
  for (const [change, label] of cases) assert.deepEqual(recentLabel({ ...entry, ...change }), label, JSON.stringify(change));
});
