// The printed sales letter, line by line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SENDER, LEAD } from './sender-and-lead.js';

process.env.TZ = 'Europe/Berlin';
const { letterText, mailDraft } = await import('../../ui/flow.js');
const { printPieces } = await import('../../ui/print_pieces.js');

const MARCH_3 = new Date(2025, 2, 3, 9, 30);

test('a complete letter reads line by line as written', () => {
  assert.equal(
    letterText(LEAD, SENDER, MARCH_3),
    [
      'Jana Berg · Lindenweg 4 · 33602 Bielefeld',
      '',
      'Bäckerei Sonne',
      'Hauptstraße 1',
      '33602 Bielefeld',
      '',
      'Bielefeld, 3. März 2025',
      '',
      'Eine eigene Website für Bäckerei Sonne',
      '',
      'Guten Tag,',
      '',
      'ich heiße Jana Berg und baue Websites für Betriebe hier aus der Region. Als ich nach „Bäckerei“ in Bielefeld gesucht habe, bin ich auf Bäckerei Sonne gestoßen – bei Ihrer Website (http://baeckerei-sonne.de) ist mir aufgefallen: nicht fürs Handy gebaut und keine Verschlüsselung (kein https).',
      '',
      'Viele Kundinnen und Kunden suchen heute zuerst im Internet: nach Öffnungszeiten, Leistungen, Preisen oder einer Telefonnummer – fast immer auf dem Handy. Mit einer guten eigenen Seite landen sie dabei direkt bei Ihnen.',
      '',
      'Mein Angebot: Ich baue Ihnen eine schnelle, moderne Website, die auf dem Handy gut aussieht – mit Ihren Leistungen, Öffnungszeiten, Anfahrt und Kontakt. Festpreis ab 1.500 €. Einen ersten Entwurf zeige ich Ihnen vorher unverbindlich und kostenlos.',
      '',
      'Mehr dazu und meine bisherigen Projekte: example.de/betriebe',
      '',
      'Wenn Sie Interesse haben, erreichen Sie mich unter 0521 123456 oder jana@example.de. Ich komme auch gern persönlich vorbei.',
      '',
      'Freundliche Grüße',
      '',
      'Jana Berg',
    ].join('\n'),
  );
});

test('with only the default settings every sender detail is a bracketed hint', () => {
  const defaults = { price: 800, care: 29, goal: 6, web: 'example.de/betriebe', home: '' };
  const lines = letterText({ ...LEAD, address: '' }, defaults, MARCH_3).split('\n');
  assert.equal(lines[0], '[Name · Straße · PLZ Ort – unter „Einstellungen“ eintragen]');
  // No address: an empty line 4, so two empty lines stand between the name and the date.
  assert.deepEqual(lines.slice(2, 6), ['Bäckerei Sonne', '', '', '3. März 2025']);
  assert.match(lines[11], /^ich heiße \[Dein Name\] und baue/);
  assert.match(lines[15], /Festpreis ab 800 €\./);
  assert.equal(lines[17], 'Mehr dazu und meine bisherigen Projekte: example.de/betriebe');
  assert.match(lines[19], /erreichen Sie mich unter \[Telefon \/ E-Mail\]\./);
  assert.equal(lines.at(-1), '[Dein Name]');
  assert.ok(!letterText(LEAD, defaults, MARCH_3).endsWith('\n'));
});

test('sender line, contact, town and date line', () => {
  const cases = [
    { settings: { name: 'A', city: 'Bielefeld' }, sender: 'A · Bielefeld', date: 'Bielefeld, 3. März 2025' },
    { settings: { street: 'Weg 1', city: '' }, sender: 'Weg 1', date: '3. März 2025' },
    { settings: { city: '33602   Bielefeld' }, sender: '33602   Bielefeld', date: 'Bielefeld, 3. März 2025' },
    { settings: { city: '3360 Bielefeld' }, sender: '3360 Bielefeld', date: '3360 Bielefeld, 3. März 2025' },
    { settings: { city: 'Bad Salzuflen' }, sender: 'Bad Salzuflen', date: 'Bad Salzuflen, 3. März 2025' },
  ];
  for (const { settings, sender, date } of cases) {
    const lines = letterText(LEAD, settings, MARCH_3).split('\n');
    assert.equal(lines[0], sender, JSON.stringify(settings));
    assert.equal(lines[6], date, JSON.stringify(settings));
  }
  const contact = (settings) => letterText(LEAD, settings, MARCH_3).split('\n').at(-5);
  assert.match(contact({ phone: '0521 1' }), /unter 0521 1\. /);
  assert.match(contact({ email: 'a@b.de' }), /unter a@b\.de\. /);
  assert.match(contact({ phone: '', email: '' }), /unter \[Telefon \/ E-Mail\]\. /);
});

test('the date is the local calendar day, whatever the hour', () => {
  // 23:30 UTC on 31 December is already New Year's Day in Berlin.
  const line = letterText(LEAD, {}, new Date(Date.UTC(2025, 11, 31, 23, 30))).split('\n')[6];
  assert.equal(line, '1. Januar 2026');
});

test('the letter shows the settings price, never the lead price', () => {
  const cases = [
    ['1200', '1.200 €'],
    [950, '950 €'],
    ['0', '800 €'],
    ['', '800 €'],
    ['viel', '800 €'],
    [undefined, '800 €'],
  ];
  for (const [price, shown] of cases) {
    const text = letterText({ ...LEAD, price: '3000' }, { price }, MARCH_3);
    assert.ok(text.includes(`Festpreis ab ${shown}.`), `${price} → ${shown}`);
  }
});

test('without a portfolio address the line and its empty line are left out', () => {
  const lines = letterText(LEAD, { ...SENDER, web: '' }, MARCH_3).split('\n');
  assert.equal(lines[17], '');
  assert.equal(lines[18], 'Wenn Sie Interesse haben, erreichen Sie mich unter 0521 123456 oder jana@example.de. Ich komme auch gern persönlich vorbei.');
  assert.equal(lines.length, 23);
});

// The introduction (line 12; the lead's address takes two lines).
const introOf = (text) => text.split('\n').find((line) => line.startsWith('ich heiße '));

test('the place searched is the lead city, else its search place, else the surroundings', () => {
  const intro = (lead) => introOf(letterText(lead, SENDER, MARCH_3));
  assert.match(intro({ ...LEAD, city: 'Brackwede', place: 'Bielefeld' }), /in Brackwede gesucht/);
  assert.match(intro({ ...LEAD, city: '', place: 'Bielefeld' }), /in Bielefeld gesucht/);
  assert.match(intro({ ...LEAD, city: '', place: undefined }), /in der Umgebung gesucht/);
});

test('the observation after the dash follows the reasons', () => {
  const site = 'http://sonne.de';
  const cases = [
    [{ website: '', reasons: ['Nicht fürs Handy gebaut'] }, 'eine eigene Website habe ich dabei nicht gefunden.'],
    [{ website: site, reasons: ['Keine Website gefunden'] }, 'eine eigene Website habe ich dabei nicht gefunden.'],
    [
      { website: 'https://instagram.com/sonne', reasons: ['Nur Social Media (Instagram)'] },
      'allerdings nur auf ein Social-Media-Profil, nicht auf eine eigene Website.',
    ],
    [{ website: site, reasons: ['Website wirkt in Ordnung'] }, `dabei habe ich auch Ihre Website (${site}) gesehen.`],
    [{ website: site, reasons: undefined }, `dabei habe ich auch Ihre Website (${site}) gesehen.`],
    [
      { website: site, reasons: ['Baukasten-Seite (Wix)'] },
      `bei Ihrer Website (${site}) ist mir aufgefallen: Baukasten-Seite (Wix).`,
    ],
    [
      {
        website: site,
        reasons: [
          'Nicht fürs Handy gebaut',
          'Keine Verschlüsselung (kein https)',
          'Wirkt veraltet (© 2019)',
          'Lädt langsam (5,2 s)',
        ],
      },
      `bei Ihrer Website (${site}) ist mir aufgefallen: nicht fürs Handy gebaut, keine Verschlüsselung (kein https) und wirkt veraltet (© 2019).`,
    ],
    [
      { website: site, reasons: ['Website wirkt in Ordnung', 'Ärgerlich langsam'] },
      `bei Ihrer Website (${site}) ist mir aufgefallen: ärgerlich langsam.`,
    ],
    // Notes that a check failed are for the user, not the customer: left out as in the e-mail.
    [{ website: site, reasons: ['Konnte nicht geprüft werden'] }, `dabei habe ich auch Ihre Website (${site}) gesehen.`],
    [
      { website: site, reasons: ['Prüfung blockiert – bitte selbst ansehen'] },
      `dabei habe ich auch Ihre Website (${site}) gesehen.`,
    ],
    [
      { website: site, reasons: ['Prüfung blockiert – bitte selbst ansehen', 'Lädt langsam (5,2 s)'] },
      `bei Ihrer Website (${site}) ist mir aufgefallen: lädt langsam (5,2 s).`,
    ],
  ];
  for (const [fields, ending] of cases) {
    const intro = introOf(letterText({ ...LEAD, ...fields }, SENDER, MARCH_3));
    assert.ok(intro.endsWith(`gestoßen – ${ending}`), `${JSON.stringify(fields)}\n${intro}`);
  }
});

test('a reason keeps its capital in the sentence only where it begins with a noun', () => {
  const site = 'http://sonne.de';
  // Every reason text the search and the audit give, as it stands after "aufgefallen: ".
  const cases = [
    ['Nicht fürs Handy gebaut', 'nicht fürs Handy gebaut'],
    ['Keine Verschlüsselung (kein https)', 'keine Verschlüsselung (kein https)'],
    ['Baukasten-Seite (Jimdo)', 'Baukasten-Seite (Jimdo)'],
    ['Wirkt veraltet (© 2019)', 'wirkt veraltet (© 2019)'],
    ['Veraltetes WordPress (5.9)', 'veraltetes WordPress (5.9)'],
    ['Lädt langsam (5,2 s)', 'lädt langsam (5,2 s)'],
    ['Website nicht erreichbar', 'Website nicht erreichbar'],
    ['Lädt nicht (über 12 s)', 'lädt nicht (über 12 s)'],
    ['Sicherheitswarnung im Browser (Zertifikat ungültig)', 'Sicherheitswarnung im Browser (Zertifikat ungültig)'],
    ['Domain existiert nicht mehr', 'Domain existiert nicht mehr'],
    ['Server-Fehler (500)', 'Server-Fehler (500)'],
    ['Startseite nicht gefunden (404)', 'Startseite nicht gefunden (404)'],
    ['Baustelle oder geparkte Domain', 'Baustelle oder geparkte Domain'],
  ];
  for (const [reason, inSentence] of cases) {
    const intro = introOf(letterText({ ...LEAD, website: site, reasons: [reason] }, SENDER, MARCH_3));
    assert.ok(intro.endsWith(`aufgefallen: ${inSentence}.`), intro);
  }
  const mail = mailDraft({ ...LEAD, website: site, reasons: ['Server-Fehler (502)', 'Nicht fürs Handy gebaut'] }, SENDER, 'erst');
  assert.ok(mail.body.includes('aufgefallen: Server-Fehler (502) und nicht fürs Handy gebaut. Genau'), mail.body);
});

test('values are written as plain text, markup included', () => {
  const text = letterText({ ...LEAD, name: '<b>Müller & Söhne</b>' }, SENDER, MARCH_3);
  assert.equal(text.split('\n')[2], '<b>Müller & Söhne</b>');
});

test('printing keeps e-mail and web addresses whole, the text as written', () => {
  const cases = [
    ['mich unter 0521 123 oder mara-winter@beispiel-mail.de. Ich komme', ['mara-winter@beispiel-mail.de']],
    ['Projekte: welm.pemko.de/betriebe', ['welm.pemko.de/betriebe']],
    ['(https://mara-web.de/arbeiten/).', ['https://mara-web.de/arbeiten/']],
    ['an max@müller-web.de, dann', ['max@müller-web.de']],
    ['z. B. Öffnungszeiten, ca. 5 Tage, Festpreis ab 1.500 €.', []],
  ];
  for (const [text, whole] of cases) {
    const pieces = printPieces(text);
    assert.equal(pieces.map((p) => p.text).join(''), text);
    assert.deepEqual(pieces.filter((p) => p.whole).map((p) => p.text), whole, text);
  }
  assert.deepEqual(printPieces(''), []);
});
