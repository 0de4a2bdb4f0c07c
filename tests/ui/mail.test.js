// E-mail drafts, the mail link and what "Als verschickt markieren" does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SENDER, LEAD } from './sender-and-lead.js';

process.env.TZ = 'Europe/Berlin';
const {
  MAIL_KINDS,
  mailKindFor,
  mailAllowed,
  mailDraft,
  mailtoUrl,
  mailOpening,
  mailOpenFailed,
  MAIL_LINK_MAX,
  sentKind,
  sentStep,
  moveTo,
} = await import('../../ui/flow.js');

const SIGNATURE = ['Freundliche Grüße', '', 'Jana Berg', '0521 123456 · jana@example.de', 'example.de/betriebe'];

test('the mail kinds and the default kind of each status', () => {
  assert.deepEqual(
    MAIL_KINDS.map((k) => [k.key, k.label]),
    [
      ['erst', 'Entwurf anbieten'],
      ['angebot', 'Angebot schicken'],
      ['nachfassen', 'Nachfragen'],
    ],
  );
  const cases = {
    neu: 'erst',
    geprueft: 'erst',
    brief: 'erst',
    besucht: 'angebot',
    angebot: 'nachfassen',
    kunde: 'erst',
    nein: 'erst',
    undefined: 'erst',
  };
  for (const [status, kind] of Object.entries(cases)) assert.equal(mailKindFor(status), kind, status);
});

test('e-mail needs both the consent flag and an address', () => {
  const cases = [
    [{ mailOk: true, email: 'a@b.de' }, true],
    [{ mailOk: false, email: 'a@b.de' }, false],
    [{ email: 'a@b.de' }, false],
    [{ mailOk: true, email: '' }, false],
    [{ mailOk: true }, false],
  ];
  for (const [lead, allowed] of cases) assert.equal(mailAllowed(lead), allowed, JSON.stringify(lead));
});

test('first-contact draft, line by line', () => {
  const draft = mailDraft(LEAD, SENDER);
  assert.equal(draft.subject, 'Ihr kostenloser Website-Entwurf für Bäckerei Sonne');
  assert.equal(
    draft.body,
    [
      'Guten Tag,',
      '',
      'vielen Dank, dass ich Ihnen schreiben darf. Wie besprochen kurz zu mir: Ich heiße Jana Berg und baue Websites für Betriebe aus Bielefeld.',
      '',
      'Bei Ihrer aktuellen Website (http://baeckerei-sonne.de) ist mir aufgefallen: nicht fürs Handy gebaut und keine Verschlüsselung (kein https). Genau das kostet heute Anfragen, weil die meisten Kunden auf dem Handy suchen.',
      '',
      'Mein Vorschlag für Bäckerei Sonne:',
      '• eine schnelle, moderne Website, die auf dem Handy gut aussieht',
      '• Leistungen, Öffnungszeiten, Anfahrt und Kontakt auf einen Blick, mit Knopf zum Anrufen',
      '• Ihr Google-Unternehmensprofil richte ich gleich mit ein',
      '• Festpreis ab 1.500 €, fertig in etwa zehn Tagen',
      '• auf Wunsch Pflege und Hosting ab 39 € im Monat',
      '',
      'Bevor Sie sich entscheiden, baue ich Ihnen einen ersten Entwurf Ihrer Startseite – kostenlos und unverbindlich. Dafür reicht eine kurze Antwort auf diese Mail.',
      '',
      'Beispiele meiner Arbeit: example.de/betriebe',
      '',
      ...SIGNATURE,
    ].join('\n'),
  );
});

test('offer draft, line by line', () => {
  const draft = mailDraft({ ...LEAD, status: 'besucht', price: '1200' }, SENDER);
  assert.equal(draft.subject, 'Ihr Angebot: neue Website für Bäckerei Sonne');
  assert.equal(
    draft.body,
    [
      'Guten Tag,',
      '',
      'vielen Dank für das Gespräch. Wie besprochen schicke ich Ihnen mein Angebot für die neue Website von Bäckerei Sonne.',
      '',
      'Website Start – Festpreis 1.200 €',
      '• Startseite und bis zu vier Unterseiten (z. B. Leistungen, Über uns, Kontakt)',
      '• gebaut fürs Handy, sieht auch auf Tablet und PC gut aus',
      '• Öffnungszeiten, Anfahrt, Knöpfe zum Anrufen und für die Route',
      '• Google-Unternehmensprofil eingerichtet',
      '• Ihre Domain verbunden und verschlüsselt (https)',
      '• zwei Korrekturrunden',
      '',
      'Ablauf: Sie schicken mir Texte, Fotos und Logo – was fehlt, formulieren wir zusammen. Nach etwa zehn Tagen ist die Seite online.',
      'Zahlung: 50 % bei Auftrag, 50 % wenn die Seite online ist.',
      'Auf Wunsch: Pflege und Hosting für 39 € im Monat. Dann kümmere ich mich um Änderungen wie neue Öffnungszeiten.',
      '',
      'Das Angebot gilt 14 Tage. Wenn alles passt, antworten Sie einfach kurz auf diese Mail, dann schicke ich Ihnen die Auftragsbestätigung.',
      '',
      ...SIGNATURE,
    ].join('\n'),
  );
});

test('follow-up draft, with and without a phone number', () => {
  const draft = mailDraft({ ...LEAD, status: 'angebot' }, SENDER);
  assert.equal(draft.subject, 'Kurze Nachfrage zu Ihrer neuen Website');
  assert.equal(
    draft.body,
    [
      'Guten Tag,',
      '',
      'ich wollte kurz nachhören, ob Sie mein Angebot für die Website von Bäckerei Sonne schon anschauen konnten.',
      '',
      'Falls Fragen offen sind oder Sie sich etwas anders wünschen, passe ich das Angebot gern an. Ein kurzer Anruf genügt auch: 0521 123456.',
      '',
      ...SIGNATURE,
    ].join('\n'),
  );
  const noPhone = mailDraft(LEAD, { ...SENDER, phone: '' }, 'nachfassen').body.split('\n');
  assert.equal(noPhone[4], 'Falls Fragen offen sind oder Sie sich etwas anders wünschen, passe ich das Angebot gern an.');
});

test('an unknown kind writes the first-contact draft; an explicit kind beats the status', () => {
  assert.equal(mailDraft(LEAD, SENDER, 'quatsch').subject, mailDraft(LEAD, SENDER, 'erst').subject);
  assert.equal(mailDraft({ ...LEAD, status: 'angebot' }, SENDER, 'erst').subject, 'Ihr kostenloser Website-Entwurf für Bäckerei Sonne');
});

test('price and care fee: lead first, then settings, then the defaults; 0 counts as missing', () => {
  const cases = [
    [{ price: '1200' }, { price: '1500', care: '39' }, '1.200 €', '39 €'],
    [{ price: '' }, { price: '1500', care: '39' }, '1.500 €', '39 €'],
    [{ price: '0' }, { price: '0', care: 0 }, '800 €', '29 €'],
    [{ price: 'teuer' }, { price: '', care: '' }, '800 €', '29 €'],
    [{}, { price: 800, care: 29 }, '800 €', '29 €'],
    [{}, {}, '800 €', '29 €'],
    [{ price: '1499.5' }, { care: '12.5' }, '1.499,5 €', '12,5 €'],
  ];
  for (const [leadPrice, settings, price, care] of cases) {
    const body = mailDraft({ ...LEAD, ...leadPrice }, settings, 'angebot').body;
    const label = JSON.stringify([leadPrice, settings]);
    assert.ok(body.includes(`Festpreis ${price}\n`), `${label}: ${price}`);
    assert.ok(body.includes(`Hosting für ${care} im Monat`), `${label}: ${care}`);
  }
});

test('the sender town and name of the first-contact draft', () => {
  const line = (settings) => mailDraft(LEAD, settings, 'erst').body.split('\n')[2];
  assert.match(line({ name: 'Jana', city: '33602 Bielefeld' }), /Ich heiße Jana und baue Websites für Betriebe aus Bielefeld\.$/);
  assert.match(line({ city: 'Bad Salzuflen' }), /Ich heiße \[Dein Name\] .* aus Bad Salzuflen\.$/);
  assert.match(line({ city: '33602' }), / aus der Region\.$/);
  assert.match(line({}), / aus der Region\.$/);
});

test('the findings paragraph of the first-contact draft', () => {
  const site = 'http://sonne.de';
  const NONE = null;
  const cases = [
    [{ website: '' }, 'Bei meiner Recherche habe ich keine eigene Website von Ihnen gefunden. Wer online nach Ihnen sucht, landet also bei Verzeichnissen – oder bei der Konkurrenz.'],
    [{ website: site, reasons: ['Keine Website'] }, 'Bei meiner Recherche habe ich keine eigene Website von Ihnen gefunden. Wer online nach Ihnen sucht, landet also bei Verzeichnissen – oder bei der Konkurrenz.'],
    [{ website: site, reasons: ['Nur Social Media'] }, 'Online findet man Sie bisher nur über Social Media. Ohne eigene Website fehlen Google wichtige Infos wie Leistungen, Öffnungszeiten und Anfahrt.'],
    [{ website: site, reasons: ['Website wirkt in Ordnung'] }, NONE],
    [{ website: site, reasons: ['Konnte nicht geprüft werden'] }, NONE],
    [{ website: site, reasons: ['Prüfung blockiert – bitte selbst ansehen'] }, NONE],
    [{ website: site, reasons: [] }, NONE],
    [
      { website: site, reasons: ['Prüfung blockiert – bitte selbst ansehen', 'A', 'B', 'C', 'D'] },
      `Bei Ihrer aktuellen Website (${site}) ist mir aufgefallen: a, b und c. Genau das kostet heute Anfragen, weil die meisten Kunden auf dem Handy suchen.`,
    ],
  ];
  for (const [fields, paragraph] of cases) {
    const lines = mailDraft({ ...LEAD, ...fields }, SENDER, 'erst').body.split('\n');
    const label = JSON.stringify(fields);
    if (paragraph === NONE) {
      assert.deepEqual(lines.slice(3, 5), ['', 'Mein Vorschlag für Bäckerei Sonne:'], label);
    } else {
      assert.deepEqual(lines.slice(3, 7), ['', paragraph, '', 'Mein Vorschlag für Bäckerei Sonne:'], label);
    }
  }
});

test('the signature keeps the contact line and drops only a missing portfolio key', () => {
  const tail = (settings) => mailDraft(LEAD, settings, 'nachfassen').body.split('\n').slice(6);
  const cases = [
    [{ name: 'Jana', web: 'example.de' }, ['Freundliche Grüße', '', 'Jana', '', 'example.de']],
    [{ name: 'Jana', phone: '0521 1', web: '' }, ['Freundliche Grüße', '', 'Jana', '0521 1']],
    [{ name: 'Jana', email: 'j@x.de' }, ['Freundliche Grüße', '', 'Jana', 'j@x.de']],
    [{ web: '' }, ['Freundliche Grüße', '', '[Dein Name]']],
    [{}, ['Freundliche Grüße', '', '[Dein Name]']],
  ];
  for (const [settings, lines] of cases) assert.deepEqual(tail(settings), lines, JSON.stringify(settings));
  // An empty portfolio address leaves out the first-contact draft's sample line too.
  assert.ok(!mailDraft(LEAD, { web: '' }, 'erst').body.includes('Beispiele meiner Arbeit'));
});

test('mailtoUrl encodes every part and ends lines with CR LF', () => {
  const cases = [
    [
      ['info@sonne.de', 'Grüße & mehr', 'Zeile 1\nZeile 2\r\nZeile 3'],
      'mailto:info%40sonne.de?subject=Gr%C3%BC%C3%9Fe%20%26%20mehr&body=Zeile%201%0D%0AZeile%202%0D%0AZeile%203',
    ],
    [['a+b@x.de', 'a?b=c#d', "-_.!~*'()"], "mailto:a%2Bb%40x.de?subject=a%3Fb%3Dc%23d&body=-_.!~*'()"],
    [['', '', ''], 'mailto:?subject=&body='],
    [['a@b.de', '€ – „x“', '\n\n'], 'mailto:a%40b.de?subject=%E2%82%AC%20%E2%80%93%20%E2%80%9Ex%E2%80%9C&body=%0D%0A%0D%0A'],
  ];
  for (const [[to, subject, body], url] of cases) assert.equal(mailtoUrl(to, subject, body), url);
});

test('mailtoUrl survives a broken character instead of throwing', () => {
  assert.equal(mailtoUrl('a@b.de', 'x\uD800y', 'ok'), 'mailto:a%40b.de?subject=x%EF%BF%BDy&body=ok');
});

test('a mail link up to 1900 characters opens directly; a longer one copies the body first', () => {
  const prefix = 'mailto:a%40b.de?subject=s&body='.length;
  const short = mailOpening('  a@b.de ', 's', 'x'.repeat(MAIL_LINK_MAX - prefix));
  assert.equal(short.url.length, 1900);
  assert.equal(short.url.slice(0, 32), 'mailto:a%40b.de?subject=s&body=x');
  assert.equal(short.copyBodyFirst, false);
  assert.equal(short.done, 'Mail im Mailprogramm geöffnet. Lesen, dann selbst senden.');

  const long = mailOpening('a@b.de', 's', 'x'.repeat(MAIL_LINK_MAX - prefix + 1));
  assert.equal(long.url.length, 1901);
  assert.equal(long.copyBodyFirst, true);
  assert.equal(long.done, 'Mail geöffnet. Der Text liegt zusätzlich in der Zwischenablage, falls dein Mailprogramm ihn kürzt.');

  // The length counts the encoded link: each umlaut takes six characters.
  assert.equal(mailOpening('a@b.de', 's', 'ä'.repeat(320)).copyBodyFirst, true);
  assert.equal(mailOpening('', 's', 'x').url, 'mailto:?subject=s&body=x');
});

test('the message when no mail program takes the link', () => {
  assert.equal(mailOpenFailed('Zugriff verweigert'), 'Kein Mailprogramm gefunden (Zugriff verweigert). Nutze „Text kopieren“.');
  assert.equal(mailOpenFailed(new Error('not allowed')), 'Kein Mailprogramm gefunden (not allowed). Nutze „Text kopieren“.');
});

test('marking as sent: which status move or follow-up day', () => {
  const today = '2026-03-27';
  assert.equal(sentKind('letter', 'angebot'), 'brief');
  assert.equal(sentKind('mail', 'nachfassen'), 'nachfassen');
  const cases = [
    ['neu', 'brief', { status: 'brief' }],
    ['geprueft', 'brief', { status: 'brief' }],
    ['geprueft', 'erst', { status: 'brief' }],
    ['geprueft', 'nachfassen', { status: 'brief' }],
    ['besucht', 'brief', { follow: '2026-04-03' }],
    ['brief', 'erst', { follow: '2026-04-03' }],
    ['angebot', 'nachfassen', { follow: '2026-04-01' }],
    ['kunde', 'nachfassen', { follow: '2026-04-01' }],
    ['besucht', 'angebot', { status: 'angebot' }],
    ['kunde', 'angebot', { status: 'angebot' }],
    ['neu', 'angebot', { status: 'angebot' }],
  ];
  for (const [status, kind, step] of cases) {
    assert.deepEqual(sentStep({ status }, kind, today), step, `${status} + ${kind}`);
  }
});

test('an offer mail to a customer moves it back to angebot and clears the won day', () => {
  const customer = { id: 'n1', status: 'kunde', wonAt: '2026-03-01', follow: '' };
  const step = sentStep(customer, sentKind('mail', 'angebot'), '2026-03-27');
  const moved = moveTo(customer, step.status, '2026-03-27');
  assert.equal(moved.status, 'angebot');
  assert.equal(moved.wonAt, '');
  assert.equal(moved.follow, '2026-04-01');
});
