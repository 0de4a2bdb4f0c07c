// Pipeline rules of flow.js in Europe/Berlin, where daylight saving starts on 29 March 2026.
// CTest pins TZ; setting it here too keeps a plain `node --test` run in the same zone.
import test from 'node:test';
import assert from 'node:assert/strict';
import { STATUS, MOVES, isoDay, addDays, daysBetween, moveTo, isDue, euro, monthStats } from '../../ui/flow.js';

process.env.TZ = 'Europe/Berlin';

test('the zone is Europe/Berlin', () => {
  assert.equal(Intl.DateTimeFormat().resolvedOptions().timeZone, 'Europe/Berlin');
});

test('isoDay takes the local calendar day', () => {
  const cases = [
    [new Date(2026, 0, 1, 0, 30), '2026-01-01'], // 23:30 UTC the day before
    [new Date(2026, 5, 30, 23, 59), '2026-06-30'],
    [new Date(2026, 2, 29, 3, 0), '2026-03-29'], // just after the spring change
    [new Date(2026, 9, 25, 2, 30), '2026-10-25'], // inside the repeated autumn hour
    [Date.UTC(2026, 6, 4, 22, 30), '2026-07-05'], // a plain epoch value works too
  ];
  for (const [moment, day] of cases) assert.equal(isoDay(moment), day, String(moment));
});

test('addDays counts calendar days across daylight saving and years', () => {
  const cases = [
    ['2026-03-28', 1, '2026-03-29'],
    ['2026-03-29', 1, '2026-03-30'],
    ['2026-10-24', 2, '2026-10-26'],
    ['2025-12-31', 1, '2026-01-01'],
    ['2026-01-01', -1, '2025-12-31'],
    ['2026-02-28', 1, '2026-03-01'],
    ['2028-02-28', 1, '2028-02-29'],
    ['2026-05-10', 0, '2026-05-10'],
    ['2026-05-10', 7, '2026-05-17'],
  ];
  for (const [day, n, want] of cases) assert.equal(addDays(day, n), want, `${day} + ${n}`);
});

test('daysBetween gives whole days, signed', () => {
  const cases = [
    ['2026-03-28', '2026-03-30', 2], // a 23-hour day in between
    ['2026-10-24', '2026-10-26', 2], // a 25-hour day in between
    ['2026-05-10', '2026-05-10', 0],
    ['2026-05-11', '2026-05-10', -1],
    ['2025-12-30', '2026-01-02', 3],
  ];
  for (const [a, b, want] of cases) assert.equal(daysBetween(a, b), want, `${a} → ${b}`);
});

test('STATUS and MOVES keep pipeline order and German texts', () => {
  assert.deepEqual(Object.keys(STATUS), ['neu', 'geprueft', 'brief', 'besucht', 'angebot', 'kunde', 'nein']);
  assert.deepEqual(Object.keys(MOVES), ['neu', 'geprueft', 'brief', 'besucht', 'angebot']);
  assert.equal(STATUS.geprueft.label, 'Chance bestätigt');
  assert.deepEqual(MOVES.angebot.map((m) => [m.to, m.label]), [['kunde', 'Kunde gewonnen'], ['nein', 'Abgesagt']]);
});

test('moveTo sets follow-up and won day and leaves the old lead alone', () => {
  const today = '2026-03-28';
  const base = { id: 'node/1', name: 'Sonne', status: 'neu', follow: '', wonAt: '', updated: 1, note: 'x', score: 80 };
  const cases = [
    // [from, to, want follow, want wonAt]
    [{}, 'neu', '', ''],
    [{}, 'geprueft', '2026-03-28', ''],
    [{}, 'brief', '2026-04-04', ''],
    [{}, 'besucht', '2026-03-30', ''],
    [{}, 'angebot', '2026-04-02', ''],
    [{ follow: '2026-03-01' }, 'kunde', '', '2026-03-28'],
    [{ status: 'kunde', wonAt: '2026-01-15' }, 'kunde', '', '2026-01-15'],
    [{ status: 'kunde', wonAt: '2026-01-15' }, 'angebot', '2026-04-02', ''],
    [{ follow: '2026-03-01' }, 'nein', '', ''],
    [{ status: 'brief', follow: '2026-03-01' }, 'brief', '2026-04-04', ''], // same status: computed afresh
  ];
  for (const [from, to, follow, wonAt] of cases) {
    const lead = { ...base, ...from };
    const frozen = structuredClone(lead);
    const before = Date.now();
    const moved = moveTo(lead, to, today);
    const label = `${lead.status} → ${to}`;
    assert.deepEqual(lead, frozen, label);
    assert.equal(moved.status, to, label);
    assert.equal(moved.follow, follow, label);
    assert.equal(moved.wonAt, wonAt, label);
    assert.ok(moved.updated >= before, label);
    assert.equal(moved.note, 'x', label);
    assert.equal(moved.score, 80, label);
  }
});

test('moveTo defaults to today', () => {
  assert.equal(moveTo({ status: 'neu' }, 'geprueft').follow, isoDay());
});

test('isDue compares the follow-up day with today, whatever the status', () => {
  const today = '2026-03-28';
  const cases = [
    [{ follow: '' }, false],
    [{}, false],
    [{ follow: '2026-03-27' }, true],
    [{ follow: '2026-03-28' }, true],
    [{ follow: '2026-03-29' }, false],
    [{ follow: '2025-12-31', status: 'kunde' }, true],
    [{ follow: '2026-03-01', status: 'nein' }, true],
  ];
  for (const [lead, want] of cases) assert.equal(isDue(lead, today), want, JSON.stringify(lead));
});

test('euro formats de-DE with a blank before the sign', () => {
  const cases = [
    [800, '800 €'],
    [0, '0 €'],
    [1234.5, '1.234,5 €'],
    [29.99, '29,99 €'],
    [1000000, '1.000.000 €'],
    [12.3456, '12,346 €'],
  ];
  for (const [n, want] of cases) assert.equal(euro(n), want, String(n));
});

test('monthStats counts this month, care fees of every month and open offers', () => {
  const now = new Date(2026, 2, 15, 10); // March 2026
  const lead = (fields) => ({ status: 'neu', follow: '', wonAt: '', price: '', care: '', ...fields });
  const cases = [
    {
      name: 'empty',
      leads: [],
      settings: { goal: 6, price: 800 },
      want: { won: 0, goal: 6, revenue: 0, careCount: 0, careSum: 0, open: 0 },
    },
    {
      name: 'two won this month, one earlier, offers open',
      leads: [
        lead({ status: 'kunde', wonAt: '2026-03-02', price: '1200', care: '29' }),
        lead({ status: 'kunde', wonAt: '2026-03-14' }), // no price: the settings' price
        lead({ status: 'kunde', wonAt: '2026-02-27', price: '999', care: '40' }),
        lead({ status: 'angebot' }),
        lead({ status: 'angebot' }),
        lead({ status: 'nein', wonAt: '2026-03-03', price: '5000', care: '99' }),
      ],
      settings: { goal: 6, price: 800 },
      want: { won: 2, goal: 6, revenue: 2000, careCount: 2, careSum: 69, open: 2 },
    },
    {
      name: 'settings as typed text, empty price setting counts 800',
      leads: [lead({ status: 'kunde', wonAt: '2026-03-01' })],
      settings: { goal: '3', price: '' },
      want: { won: 1, goal: 3, revenue: 800, careCount: 0, careSum: 0, open: 0 },
    },
    {
      name: 'goal 0 counts 1; non-numeric goal counts 6',
      leads: [],
      settings: { goal: '0' },
      want: { won: 0, goal: 1, revenue: 0, careCount: 0, careSum: 0, open: 0 },
    },
    {
      name: 'non-numeric values fall back',
      leads: [lead({ status: 'kunde', wonAt: '2026-03-09', price: 'viel', care: 'abc' })],
      settings: { goal: 'sechs', price: '650' },
      want: { won: 1, goal: 6, revenue: 650, careCount: 0, careSum: 0, open: 0 },
    },
    {
      name: 'empty goal counts 6; absent won day and null care',
      leads: [lead({ status: 'kunde', wonAt: undefined, care: null })],
      settings: { goal: '' },
      want: { won: 0, goal: 6, revenue: 0, careCount: 0, careSum: 0, open: 0 },
    },
    {
      name: 'care with decimals',
      leads: [lead({ status: 'kunde', wonAt: '2025-11-01', care: '12.5' }), lead({ status: 'kunde', wonAt: '2026-03-01', care: '0' })],
      settings: {},
      want: { won: 1, goal: 6, revenue: 800, careCount: 1, careSum: 12.5, open: 0 },
    },
  ];
  for (const c of cases) assert.deepEqual(monthStats(c.leads, c.settings, now), c.want, c.name);
});
