// The CSV text of the lead list, and the formula guard for spreadsheets.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { toCsv } = await import('../../ui/flow.js');

const HEADER = 'Name;Branche;Adresse;Telefon;E-Mail;Website;Chance;Gründe;Status;Wiedervorlage;Preis;Pflege/Monat;Notiz';

const LEAD = {
  id: 'node/1',
  name: 'Bäckerei Sonne',
  type: 'Bäckerei',
  address: 'Hauptstraße 1, 33602 Bielefeld',
  city: 'Bielefeld',
  phone: '+49 521 123456',
  email: 'info@sonne.de',
  website: 'http://sonne.de',
  score: 87,
  reasons: ['Nicht fürs Handy gebaut', 'Keine Verschlüsselung (kein https)'],
  status: 'angebot',
  follow: '2026-04-01',
  price: '1200',
  care: '29',
  note: 'Inhaber ab 7 Uhr da',
  lat: 52.0,
  lon: 8.5,
};

// The thirteen cells of a data line, quotes removed (no value in these tests holds a ";").
const cells = (line) => line.split(';').map((cell) => cell.slice(1, -1).replaceAll('""', '"'));

test('the header line and one lead in column order', () => {
  assert.equal(
    toCsv([LEAD]),
    `${HEADER}\r\n` +
      '"Bäckerei Sonne";"Bäckerei";"Hauptstraße 1, 33602 Bielefeld";"+49 521 123456";"info@sonne.de";' +
      '"http://sonne.de";"87";"Nicht fürs Handy gebaut, Keine Verschlüsselung (kein https)";"Angebot verschickt";' +
      '"2026-04-01";"1200";"29";"Inhaber ab 7 Uhr da"',
  );
});

test('no leads give the header alone; lines are joined by CR LF without a final line end', () => {
  assert.equal(toCsv([]), HEADER);
  const text = toCsv([LEAD, { ...LEAD, name: 'Zwei' }]);
  assert.equal(text.split('\r\n').length, 3);
  assert.ok(!text.endsWith('\r\n'));
});

test('quotes are doubled and line breaks stay inside the quotes', () => {
  const text = toCsv([{ name: 'Café "Zur Linde"', note: 'Zeile 1\nZeile 2', score: null }]);
  const [header, line] = text.split('\r\n');
  assert.equal(header, HEADER);
  assert.ok(line.startsWith('"Café ""Zur Linde""";'));
  assert.ok(line.endsWith(';"Zeile 1\nZeile 2"'));
  assert.equal(line.split(';')[6], '""', 'a missing score is an empty pair of quotes');
});

test('values: status label, joined reasons, absent and odd values', () => {
  const cases = [
    [{ status: 'kunde' }, 8, 'Kunde'],
    [{ status: 'geprueft' }, 8, 'Chance bestätigt'],
    [{ status: 'unbekannt' }, 8, ''],
    [{ status: 'constructor' }, 8, ''],
    [{ status: undefined }, 8, ''],
    [{ reasons: [] }, 7, ''],
    [{ reasons: undefined }, 7, ''],
    [{ reasons: ['Eins'] }, 7, 'Eins'],
    [{ score: 0 }, 6, '0'],
    [{ score: 72.5 }, 6, '72.5'],
    [{ score: null }, 6, ''],
    [{ price: null, care: undefined }, 10, ''],
    [{ price: 1500 }, 10, '1500'],
    [{ follow: '' }, 9, ''],
  ];
  for (const [fields, column, value] of cases) {
    const line = toCsv([{ ...LEAD, ...fields }]).split('\r\n')[1];
    assert.equal(cells(line)[column], value, JSON.stringify(fields));
  }
});

test('a value a spreadsheet would run as a formula gets a leading apostrophe', () => {
  const cases = [
    ['=HYPERLINK("http://x.de","klick")', `'=HYPERLINK("http://x.de","klick")`],
    ['+49 521 123456 oder =1+1', `'+49 521 123456 oder =1+1`],
    ['@SUM(A1)', `'@SUM(A1)`],
    ['\t=1', `'\t=1`],
    ['\r=1', `'\r=1`],
    ['=1', `'=1`],
    // Phone numbers and plain numbers stay as they are.
    ['+49 (0)521 / 123-456', '+49 (0)521 / 123-456'],
    ['+49.521.123456', '+49.521.123456'],
    ['-5', '-5'],
    ['-2+3', '-2+3'],
    ['0521 123456', '0521 123456'],
    // Only the first character counts.
    ['Müller = Meister', 'Müller = Meister'],
    [' =1', ' =1'],
    ['', ''],
  ];
  for (const [value, cell] of cases) {
    for (const key of ['name', 'phone', 'note']) {
      const line = toCsv([{ ...LEAD, [key]: value }]).split('\r\n')[1];
      const index = { name: 0, phone: 3, note: 12 }[key];
      assert.equal(cells(line)[index], cell, `${key}: ${JSON.stringify(value)}`);
    }
  }
  // Reasons are joined first, then guarded as one value; a negative score is a number.
  const line = toCsv([{ ...LEAD, reasons: ['=1+1', 'b'], score: -3 }]).split('\r\n')[1];
  assert.equal(cells(line)[7], `'=1+1, b`);
  assert.equal(cells(line)[6], '-3');
});

test('the apostrophe goes inside the quotes and quotes of the value are still doubled', () => {
  const line = toCsv([{ name: '=A1&"x"' }]).split('\r\n')[1];
  assert.ok(line.startsWith(`"'=A1&""x""";`));
});
