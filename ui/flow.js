// The page's rules of the pipeline, of letters and e-mails and of the CSV export: no document, no back
// end. Only the clock is read.

// ---- pipeline ----

// Statuses in pipeline order; this order is used wherever statuses are listed.
// `days`: follow-up offset from the day of the change (absent: no follow-up).
export const STATUS = Object.freeze({
  neu: Object.freeze({ label: 'Neu', next: 'Auf Google prüfen, dann bestätigen oder verwerfen' }),
  geprueft: Object.freeze({ label: 'Chance bestätigt', days: 0, next: 'Brief schicken oder vorbeigehen' }),
  brief: Object.freeze({ label: 'Brief verschickt', days: 7, next: 'Nachfassen: kurz vorbeigehen' }),
  besucht: Object.freeze({ label: 'Gespräch geführt', days: 2, next: 'Angebot schicken' }),
  angebot: Object.freeze({ label: 'Angebot verschickt', days: 5, next: 'Nachfragen, ob das Angebot passt' }),
  kunde: Object.freeze({ label: 'Kunde', next: '' }),
  nein: Object.freeze({ label: 'Kein Interesse', next: '' }),
});

// The two most useful next steps of each open status: [primary, secondary].
export const MOVES = Object.freeze({
  neu: [{ to: 'geprueft', label: 'Chance bestätigt' }, { to: 'nein', label: 'Verwerfen' }],
  geprueft: [{ to: 'brief', label: 'Brief verschickt' }, { to: 'besucht', label: 'Gespräch geführt' }],
  brief: [{ to: 'besucht', label: 'Gespräch geführt' }, { to: 'nein', label: 'Kein Interesse' }],
  besucht: [{ to: 'angebot', label: 'Angebot verschickt' }, { to: 'nein', label: 'Kein Interesse' }],
  angebot: [{ to: 'kunde', label: 'Kunde gewonnen' }, { to: 'nein', label: 'Abgesagt' }],
});

const DAY_MS = 86400000;

// Local calendar day of a moment as YYYY-MM-DD.
export function isoDay(moment = new Date()) {
  const d = new Date(moment);
  return new Date(d.getTime() - d.getTimezoneOffset() * 60000).toISOString().slice(0, 10);
}

// Noon keeps a 23- or 25-hour day (daylight-saving change) on the right date.
export function noonOf(day) {
  const [y, m, d] = String(day).split('-').map(Number);
  return new Date(y, m - 1, d, 12);
}

export function addDays(day, n) {
  const t = noonOf(day);
  t.setDate(t.getDate() + n);
  return isoDay(t);
}

export function daysBetween(a, b) {
  return Math.round((noonOf(b) - noonOf(a)) / DAY_MS);
}

// The only way a lead's status changes; returns a new lead.
export function moveTo(lead, status, today = isoDay()) {
  const info = STATUS[status];
  const wonBefore = lead.wonAt ? String(lead.wonAt) : '';
  return {
    ...lead,
    status,
    follow: info && info.days !== undefined ? addDays(today, info.days) : '',
    wonAt: status === 'kunde' ? wonBefore || today : '',
    updated: Date.now(),
  };
}

// The text when it is a real calendar day as YYYY-MM-DD, else '' (a hand-edited "1" or "2026-02-30").
// Lists sort and filter thousands of leads by this: each text is checked once
// (a calendar check builds dates), the answer kept; a year of leads has a few hundred days.
const checkedDays = new Map();
const CHECKED_DAYS_MAX = 5000;

export function validDay(value) {
  const text = value === undefined || value === null ? '' : String(value);
  const known = checkedDays.get(text);
  if (known !== undefined) return known;
  const day = /^\d{4}-\d{2}-\d{2}$/.test(text) && addDays(text, 0) === text ? text : '';
  if (checkedDays.size >= CHECKED_DAYS_MAX) checkedDays.clear();
  checkedDays.set(text, day);
  return day;
}

// A follow-up day as stored, or '' when it is none or no real calendar day.
export function followDay(lead) {
  return validDay(lead.follow);
}

export function isDue(lead, today = isoDay()) {
  const follow = followDay(lead);
  return follow !== '' && follow <= today;
}

// The German label of a status key; '' for a missing or unknown one.
export function statusLabel(status) {
  return typeof status === 'string' && Object.hasOwn(STATUS, status) ? STATUS[status].label : '';
}

const amount = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 3 });

export function euro(n) {
  return `${amount.format(n)} €`;
}

// Settings in effect before the user saved any (the portfolio address is the product's own page).
export const DEFAULTS = Object.freeze({ price: 800, care: 29, goal: 6, web: 'welm.pemko.de/betriebe', home: '' });

// Fields typed by the user: a text of digits, empty, or anything else.
function readNumber(v, fallback = 0) {
  if (v === '') return fallback;
  const n = Number(v);
  return Number.isFinite(n) ? n : fallback;
}

export function monthStats(leads, settings, moment = new Date()) {
  const month = isoDay(moment).slice(0, 7);
  const customers = leads.filter((l) => l.status === 'kunde');
  const thisMonth = customers.filter((l) => String(l.wonAt ?? '').startsWith(month));
  const defaultPrice = readNumber(settings.price, DEFAULTS.price);
  return {
    won: thisMonth.length,
    goal: Math.max(1, readNumber(settings.goal, DEFAULTS.goal)),
    revenue: thisMonth.reduce((sum, l) => sum + readNumber(l.price, defaultPrice), 0),
    careCount: customers.filter((l) => readNumber(l.care, 0) > 0).length,
    careSum: customers.reduce((sum, l) => sum + readNumber(l.care, 0), 0),
    open: leads.filter((l) => l.status === 'angebot').length,
  };
}

// ---- letters and e-mails ----

const FINE = 'Website wirkt in Ordnung';

// Leads and settings come from a file the page wrote earlier: read each field defensively.
const str = (v) => (v === undefined || v === null ? '' : String(v));
const present = (v) => str(v) !== '';
const reasonsOf = (lead) => (Array.isArray(lead.reasons) ? lead.reasons.map(str) : []);

// The first of the values that is a number other than 0; 0, empty text and text are missing.
function amountOf(...values) {
  for (const v of values) {
    const n = Number(v);
    if (Number.isFinite(n) && n !== 0) return n;
  }
  return undefined;
}

// The sender's town: "33602 Bielefeld" → "Bielefeld".
const townOf = (settings) => str(settings.city).replace(/^\d{5}\s*/, '');
const senderName = (settings) => str(settings.name) || '[Dein Name]';

// First words of the reasons the search and the audit give that are nouns: in the middle
// of a sentence they keep their capital ("Server-Fehler (500)"); every other reason starts
// lower-case ("nicht fürs Handy gebaut").
const NOUN_STARTS = new Set([
  'Website', 'Baukasten-Seite', 'Server-Fehler', 'Startseite', 'Sicherheitswarnung', 'Domain', 'Baustelle', 'Prüfung',
]);

function inSentence(reason) {
  const first = reason.split(/\s/, 1)[0];
  return NOUN_STARTS.has(first) ? reason : reason.charAt(0).toLowerCase() + reason.slice(1);
}

// Reasons fit for the customer: not the "fine" verdict, nor the notes that a check failed.
const toldReasons = (lead) => reasonsOf(lead).filter(
  (r) => r !== FINE && !r.includes('blockiert') && !r.includes('nicht geprüft'),
);

// "a", "a und b", "a, b und c".
function germanList(items) {
  return items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} und ${items.at(-1)}`;
}

// Formatted at each call: the local time zone is read when the letter is written.
const longDate = (date) =>
  new Date(date).toLocaleDateString('de-DE', { day: 'numeric', month: 'long', year: 'numeric' });

// What the search and the audit found of the business online, as the letter and the first
// e-mail tell it: `none` (no website of its own), `social` (only a social-media profile),
// `fine` (a website, nothing to say about it) or `flaws` with the first three reasons as a list.
function presence(lead) {
  const reasons = toldReasons(lead);
  const website = str(lead.website);
  const first = reasons[0] ?? '';
  if (!website || first.includes('Keine Website')) return { kind: 'none' };
  if (first.includes('Social Media')) return { kind: 'social' };
  if (reasons.length === 0) return { kind: 'fine', website };
  return { kind: 'flaws', website, list: germanList(reasons.slice(0, 3).map(inSentence)) };
}

// The end of the letter's introduction: what the user noticed about the business online.
function observation(lead) {
  const seen = presence(lead);
  if (seen.kind === 'none') return 'eine eigene Website habe ich dabei nicht gefunden.';
  if (seen.kind === 'social') return 'allerdings nur auf ein Social-Media-Profil, nicht auf eine eigene Website.';
  if (seen.kind === 'fine') return `dabei habe ich auch Ihre Website (${seen.website}) gesehen.`;
  return `bei Ihrer Website (${seen.website}) ist mir aufgefallen: ${seen.list}.`;
}

// The sales letter for printing, lines separated by single line feeds.
export function letterText(lead, settings = {}, date = new Date()) {
  const name = str(lead.name);
  const sender =
    [settings.name, settings.street, settings.city].filter(present).join(' · ') ||
    '[Name · Straße · PLZ Ort – unter „Einstellungen“ eintragen]';
  const contact = [settings.phone, settings.email].filter(present).join(' oder ') || '[Telefon / E-Mail]';
  const town = townOf(settings);
  const place = str(lead.city) || str(lead.place) || 'der Umgebung';
  const day = longDate(date);
  const price = euro(amountOf(settings.price) ?? DEFAULTS.price);
  const me = senderName(settings);
  const web = str(settings.web);
  return [
    sender,
    '',
    name,
    str(lead.address).replace(', ', '\n'),
    '',
    town ? `${town}, ${day}` : day,
    '',
    `Eine eigene Website für ${name}`,
    '',
    'Guten Tag,',
    '',
    `ich heiße ${me} und baue Websites für Betriebe hier aus der Region. Als ich nach „${str(lead.type)}“ in ${place} gesucht habe, bin ich auf ${name} gestoßen – ${observation(lead)}`,
    '',
    'Viele Kundinnen und Kunden suchen heute zuerst im Internet: nach Öffnungszeiten, Leistungen, Preisen oder einer Telefonnummer – fast immer auf dem Handy. Mit einer guten eigenen Seite landen sie dabei direkt bei Ihnen.',
    '',
    `Mein Angebot: Ich baue Ihnen eine schnelle, moderne Website, die auf dem Handy gut aussieht – mit Ihren Leistungen, Öffnungszeiten, Anfahrt und Kontakt. Festpreis ab ${price}. Einen ersten Entwurf zeige ich Ihnen vorher unverbindlich und kostenlos.`,
    '',
    ...(web ? [`Mehr dazu und meine bisherigen Projekte: ${web}`, ''] : []),
    `Wenn Sie Interesse haben, erreichen Sie mich unter ${contact}. Ich komme auch gern persönlich vorbei.`,
    '',
    'Freundliche Grüße',
    '',
    me,
  ].join('\n');
}

export const MAIL_KINDS = Object.freeze([
  Object.freeze({ key: 'erst', label: 'Entwurf anbieten' }),
  Object.freeze({ key: 'angebot', label: 'Angebot schicken' }),
  Object.freeze({ key: 'nachfassen', label: 'Nachfragen' }),
]);

// The e-mail kind that fits the lead's place in the pipeline.
export function mailKindFor(status) {
  if (status === 'besucht') return 'angebot';
  if (status === 'angebot') return 'nachfassen';
  return 'erst';
}

// E-mails go only to businesses that allowed contact and gave an address (§ 7 UWG).
export function mailAllowed(lead) {
  return lead.mailOk === true && present(lead.email);
}

// The first-contact e-mail's paragraph on the business's online presence; empty when nothing to say.
function findings(lead) {
  const seen = presence(lead);
  if (seen.kind === 'none') {
    return 'Bei meiner Recherche habe ich keine eigene Website von Ihnen gefunden. Wer online nach Ihnen sucht, landet also bei Verzeichnissen – oder bei der Konkurrenz.';
  }
  if (seen.kind === 'social') {
    return 'Online findet man Sie bisher nur über Social Media. Ohne eigene Website fehlen Google wichtige Infos wie Leistungen, Öffnungszeiten und Anfahrt.';
  }
  if (seen.kind === 'fine') return '';
  return `Bei Ihrer aktuellen Website (${seen.website}) ist mir aufgefallen: ${seen.list}. Genau das kostet heute Anfragen, weil die meisten Kunden auf dem Handy suchen.`;
}

function signature(settings) {
  const lines = [
    'Freundliche Grüße',
    '',
    senderName(settings),
    [settings.phone, settings.email].filter(present).join(' · '),
  ];
  // An empty `web` keeps its (empty) line; only a missing key drops it.
  if (settings.web !== undefined && settings.web !== null) lines.push(str(settings.web));
  return lines.join('\n').trim();
}

// Subject and body (single line feeds) of an e-mail of one kind.
export function mailDraft(lead, settings = {}, kind = mailKindFor(lead.status)) {
  const name = str(lead.name);
  const price = euro(amountOf(lead.price, settings.price) ?? DEFAULTS.price);
  const care = euro(amountOf(settings.care) ?? DEFAULTS.care);
  if (kind === 'angebot') {
    return {
      subject: `Ihr Angebot: neue Website für ${name}`,
      body: [
        'Guten Tag,',
        '',
        `vielen Dank für das Gespräch. Wie besprochen schicke ich Ihnen mein Angebot für die neue Website von ${name}.`,
        '',
        `Website Start – Festpreis ${price}`,
        '• Startseite und bis zu vier Unterseiten (z. B. Leistungen, Über uns, Kontakt)',
        '• gebaut fürs Handy, sieht auch auf Tablet und PC gut aus',
        '• Öffnungszeiten, Anfahrt, Knöpfe zum Anrufen und für die Route',
        '• Google-Unternehmensprofil eingerichtet',
        '• Ihre Domain verbunden und verschlüsselt (https)',
        '• zwei Korrekturrunden',
        '',
        'Ablauf: Sie schicken mir Texte, Fotos und Logo – was fehlt, formulieren wir zusammen. Nach etwa zehn Tagen ist die Seite online.',
        'Zahlung: 50 % bei Auftrag, 50 % wenn die Seite online ist.',
        `Auf Wunsch: Pflege und Hosting für ${care} im Monat. Dann kümmere ich mich um Änderungen wie neue Öffnungszeiten.`,
        '',
        'Das Angebot gilt 14 Tage. Wenn alles passt, antworten Sie einfach kurz auf diese Mail, dann schicke ich Ihnen die Auftragsbestätigung.',
        '',
        signature(settings),
      ].join('\n'),
    };
  }
  if (kind === 'nachfassen') {
    const call = present(settings.phone) ? ` Ein kurzer Anruf genügt auch: ${str(settings.phone)}.` : '';
    return {
      subject: 'Kurze Nachfrage zu Ihrer neuen Website',
      body: [
        'Guten Tag,',
        '',
        `ich wollte kurz nachhören, ob Sie mein Angebot für die Website von ${name} schon anschauen konnten.`,
        '',
        `Falls Fragen offen sind oder Sie sich etwas anders wünschen, passe ich das Angebot gern an.${call}`,
        '',
        signature(settings),
      ].join('\n'),
    };
  }
  const found = findings(lead);
  const web = str(settings.web);
  return {
    subject: `Ihr kostenloser Website-Entwurf für ${name}`,
    body: [
      'Guten Tag,',
      '',
      `vielen Dank, dass ich Ihnen schreiben darf. Wie besprochen kurz zu mir: Ich heiße ${senderName(settings)} und baue Websites für Betriebe aus ${townOf(settings) || 'der Region'}.`,
      '',
      ...(found ? [found, ''] : []),
      `Mein Vorschlag für ${name}:`,
      '• eine schnelle, moderne Website, die auf dem Handy gut aussieht',
      '• Leistungen, Öffnungszeiten, Anfahrt und Kontakt auf einen Blick, mit Knopf zum Anrufen',
      '• Ihr Google-Unternehmensprofil richte ich gleich mit ein',
      `• Festpreis ab ${price}, fertig in etwa zehn Tagen`,
      `• auf Wunsch Pflege und Hosting ab ${care} im Monat`,
      '',
      'Bevor Sie sich entscheiden, baue ich Ihnen einen ersten Entwurf Ihrer Startseite – kostenlos und unverbindlich. Dafür reicht eine kurze Antwort auf diese Mail.',
      '',
      ...(web ? [`Beispiele meiner Arbeit: ${web}`, ''] : []),
      signature(settings),
    ].join('\n'),
  };
}

// encodeURIComponent throws on a lone surrogate; such a character becomes U+FFFD instead.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
const encode = (v) => encodeURIComponent(str(v).replace(LONE_SURROGATE, '\uFFFD'));

// The mail link; mail programs expect CR LF line ends in the body.
export function mailtoUrl(address, subject, body) {
  const crlf = str(body).replace(/\r?\n/g, '\r\n');
  return `mailto:${encode(address)}?subject=${encode(subject)}&body=${encode(crlf)}`;
}

// Some mail programs cut longer links; then the body goes to the clipboard first.
export const MAIL_LINK_MAX = 1900;

// What "Im Mailprogramm öffnen" does: the link to open, whether to copy the body
// to the clipboard before opening it (a failed copy is ignored), and the message on success.
export function mailOpening(to, subject, body) {
  const url = mailtoUrl(str(to).trim(), subject, body);
  const long = url.length > MAIL_LINK_MAX;
  return {
    url,
    copyBodyFirst: long,
    done: long
      ? 'Mail geöffnet. Der Text liegt zusätzlich in der Zwischenablage, falls dein Mailprogramm ihn kürzt.'
      : 'Mail im Mailprogramm geöffnet. Lesen, dann selbst senden.',
  };
}

// The error message when the link opener refuses the mail link.
export function mailOpenFailed(error) {
  const detail = error && typeof error === 'object' && typeof error.message === 'string' ? error.message : str(error);
  return `Kein Mailprogramm gefunden (${detail}). Nutze „Text kopieren“.`;
}

// "Als verschickt markieren": the kind is the chosen mail kind, or `brief` for a letter.
export function sentKind(mode, chosenMailKind) {
  return mode === 'mail' ? chosenMailKind : 'brief';
}

// What marking as sent does to the lead: a status move (through setStatus) or,
// when the status stays, a new follow-up day ({ follow }) with `updated` untouched.
export function sentStep(lead, kind, today = isoDay()) {
  if (kind === 'angebot') return { status: 'angebot' };
  if (lead.status === 'neu' || lead.status === 'geprueft') return { status: 'brief' };
  return { follow: addDays(today, kind === 'nachfassen' ? 5 : 7) };
}

// ---- CSV ----

const CSV_COLUMNS = [
  ['name', 'Name'],
  ['type', 'Branche'],
  ['address', 'Adresse'],
  ['phone', 'Telefon'],
  ['email', 'E-Mail'],
  ['website', 'Website'],
  ['score', 'Chance'],
  ['reasons', 'Gründe'],
  ['status', 'Status'],
  ['follow', 'Wiedervorlage'],
  ['price', 'Preis'],
  ['care', 'Pflege/Monat'],
  ['note', 'Notiz'],
];

function csvValue(lead, key) {
  if (key === 'status') return Object.hasOwn(STATUS, str(lead.status)) ? STATUS[lead.status].label : '';
  if (key === 'reasons') return reasonsOf(lead).join(', ');
  return str(lead[key]);
}

// A spreadsheet runs a cell that starts like this as a formula; a phone number is left alone.
const FORMULA_START = /^[=+\-@\t\r]/;
const PHONE_LIKE = /^[0-9 +()/.\-]*$/;

function csvCell(value) {
  const safe = FORMULA_START.test(value) && !PHONE_LIKE.test(value) ? `'${value}` : value;
  return `"${safe.replaceAll('"', '""')}"`;
}

// The lead list as CSV text (the byte-order mark is added when the file is written).
export function toCsv(leads) {
  const header = CSV_COLUMNS.map(([, title]) => title).join(';');
  const rows = leads.map((lead) => CSV_COLUMNS.map(([key]) => csvCell(csvValue(lead, key))).join(';'));
  return [header, ...rows].join('\r\n');
}
