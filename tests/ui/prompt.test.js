// The prompt for a preview website, its colour mood and the prompt view's decisions.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const {
  BRANCH,
  profileFor,
  colorMood,
  buildPrompt,
  cachedAnalysis,
  needsAnalysis,
  analysingText,
  stillShowingPrompt,
  wordCount,
  promptStatus,
} = await import('../../ui/prompt.js');

const LEAD = {
  id: 'node/7',
  name: 'Trattoria Da Luca',
  type: 'Restaurant',
  category: 'gastro',
  city: 'Bielefeld',
  place: 'Bielefeld-Mitte',
  address: 'Niederwall 5, 33602 Bielefeld',
  phone: '',
  email: 'ciao@daluca.de',
  hours: 'Tu-Su 12:00-22:00',
  facts: ['Küche: italienisch', '', 'Terrasse'],
  website: 'https://daluca.de',
  note: 'Inhaber Luca, ab 11 Uhr da',
  reasons: ['Nicht fürs Handy gebaut', 'Website wirkt in Ordnung', 'Wirkt veraltet (© 2019)'],
};

const EMPTY_ANALYSIS = {
  url: 'https://daluca.de',
  title: '',
  description: '',
  headings: [],
  nav: [],
  texts: [],
  colors: [],
  fonts: [],
  logo: '',
  images: [],
  socials: [],
  phones: [],
  emails: [],
  hours: '',
  address_form: '',
  error: '',
};

const GOOD = {
  ...EMPTY_ANALYSIS,
  title: 'Trattoria Da Luca – Bielefeld',
  description: 'Echte italienische Küche',
  headings: ['Willkommen', 'Unsere Karte'],
  nav: ['Start', 'Speisekarte', 'Kontakt'],
  texts: ['Seit 1998 kochen wir nach Rezepten aus Apulien.', 'Mittagstisch von 12 bis 14 Uhr.'],
  colors: ['#b22222', '#f5deb3'],
  fonts: ['Playfair Display'],
  logo: 'https://daluca.de/logo.png',
  images: ['https://daluca.de/a.jpg', 'https://daluca.de/b.jpg'],
  socials: ['https://instagram.com/daluca', 'https://facebook.com/daluca'],
  phones: ['0521 987654', '0521 111'],
  emails: ['info@daluca.de'],
  hours: 'Öffnungszeiten Di–So 12–22 Uhr',
  address_form: 'Sie',
};

const FAILED = { ...EMPTY_ANALYSIS, error: 'Seite nicht erreichbar' };

const SETTINGS = { name: 'Jana Berg', web: 'example.de/betriebe' };

// The lines between a heading and the next empty line.
function section(prompt, heading) {
  const lines = prompt.split('\n');
  const start = lines.indexOf(heading);
  assert.notEqual(start, -1, `missing ${heading}`);
  const end = lines.indexOf('', start);
  return lines.slice(start + 1, end === -1 ? undefined : end);
}

const FIXED_TAIL = [
  '## Texte',
  '- Alle Texte auf Deutsch, kurz, konkret, in der Sprache der Kunden (keine Werbefloskeln wie „innovativ“, „Ihr Partner für“).',
  '- Nichts erfinden: keine Bewertungen, Preise, Jahreszahlen, Teamnamen oder Zertifikate, die oben nicht stehen. Wo etwas fehlt, setze sichtbar [BITTE ERGÄNZEN: …] ein.',
  '- Impressum und Datenschutzerklärung als Seiten mit klaren Platzhaltern; der Inhaber erstellt die Texte mit einem Generator.',
  '',
  '## Technik',
  '- Statisches HTML, CSS und wenig JavaScript, ohne Build-Schritt, sodass ich es auf Cloudflare Pages hochladen kann.',
  '- Mobile first, getestet bei 320, 375 und 414 px; Tap-Ziele mindestens 44 px; kein seitliches Scrollen.',
  '- Schriften lokal einbinden (kein Google-Fonts-Server), keine Cookies, kein Tracking, keine eingebetteten Karten oder Videos ohne Einwilligung.',
  '- Lokales SEO: aussagekräftiger <title> und Beschreibung mit Branche und Ort, schema.org LocalBusiness als JSON-LD mit genau den Fakten oben, Open-Graph-Tags, sitemap.xml und robots.txt.',
  '- Barrierefreiheit: Kontrast mindestens 4,5:1, sichtbarer Fokus, alt-Texte, sinnvolle Überschriften-Reihenfolge, prefers-reduced-motion respektieren.',
  '- Bilder als WebP/AVIF mit width/height und loading="lazy" unterhalb des ersten Bildschirms. Ziel: Lighthouse Mobile über 90 in allen Kategorien.',
  '- Klick-zum-Anrufen (tel:), Route als Google-Maps-Link, E-Mail als mailto:.',
  '',
  '## Vorgehen',
  '1. Lege zuerst die Gestaltung fest (Farben, Schriften, Bausteine) und schreib sie in eine DESIGN.md. Nutze dafür meinen Website-Standard aus der CLAUDE.md.',
  '2. Baue die Seite vollständig, keine leeren Abschnitte und kein Lorem ipsum.',
  '3. Prüfe sie im Browser auf Handy- und Desktop-Breite, mach Screenshots und bessere nach, bis sie nicht nach KI-Vorlage aussieht.',
  '4. Gib mir am Ende eine Liste aller [BITTE ERGÄNZEN]-Stellen und aller Fotos, die ich beim Inhaber besorgen muss.',
];

test('the whole prompt with a good analysis of the old site', () => {
  const expected = [
    '# Auftrag: Website für Trattoria Da Luca in Bielefeld',
    '',
    'Baue eine komplette, fertige Website für einen echten lokalen Betrieb. Ich zeige sie dem Inhaber als kostenlosen Entwurf, um ihn als Kunden zu gewinnen – sie muss also auf den ersten Blick professioneller wirken als alles, was er bisher hat, und auf dem Handy perfekt funktionieren. Ziel der Seite: Wer in Bielefeld nach „Restaurant“ sucht, versteht in drei Sekunden, was es hier gibt, und kommt mit einem Tipp zur Hauptaktion: Anrufen / Tisch reservieren.',
    '',
    '## Fakten zum Betrieb (nur diese verwenden, nichts erfinden)',
    '- Name: Trattoria Da Luca',
    '- Branche: Restaurant',
    '- Adresse: Niederwall 5, 33602 Bielefeld',
    '- Telefon: 0521 987654',
    '- E-Mail: ciao@daluca.de',
    '- Öffnungszeiten (OpenStreetMap-Format, bitte in lesbares Deutsch umsetzen): Tu-Su 12:00-22:00',
    '- Öffnungszeiten laut alter Website: Öffnungszeiten Di–So 12–22 Uhr (weicht das von OpenStreetMap ab, gilt die Website; im Zweifel [BITTE ERGÄNZEN])',
    '- Küche: italienisch',
    '- Terrasse',
    '- Bisherige Website: https://daluca.de',
    '- Social Media: https://instagram.com/daluca, https://facebook.com/daluca',
    '- Notizen aus meinem Gespräch: Inhaber Luca, ab 11 Uhr da',
    '',
    '## Was die bisherige Website hat',
    'Übernimm die echten Inhalte, formuliere sie aber neu, klarer und kürzer. Kopiere kein Layout.',
    '- Seitentitel: „Trattoria Da Luca – Bielefeld“',
    '- Beschreibung: „Echte italienische Küche“',
    '- Navigation: Start · Speisekarte · Kontakt',
    '- Überschriften: „Willkommen“, „Unsere Karte“',
    '',
    'Textauszüge (Fakten daraus übernehmen):',
    '- „Seit 1998 kochen wir nach Rezepten aus Apulien.“',
    '- „Mittagstisch von 12 bis 14 Uhr.“',
    '',
    'Logo: https://daluca.de/logo.png (herunterladen und als SVG/PNG einbinden; Logo nicht neu erfinden)',
    '',
    'Bilder der alten Seite (nur verwenden, wenn der Inhaber zustimmt; sonst als Platzhalter-Slots mit passendem Seitenverhältnis):',
    '- https://daluca.de/a.jpg',
    '- https://daluca.de/b.jpg',
    '',
    'Probleme der alten Seite, die die neue lösen muss: Nicht fürs Handy gebaut; Wirkt veraltet (© 2019).',
    '',
    '## Stil und Vibe',
    '- Stimmung für diese Branche: appetitlich und einladend: Die Atmosphäre des Lokals soll man spüren, bevor man es betritt. Echte, große Fotos von Gerichten und Räumen tragen die Seite.',
    '- Farben aus dem Code der alten Seite, häufigste zuerst: #b22222, #f5deb3 (eher warm). Vorsicht: Das können auch Standardfarben des alten Themes sein. Prüfe gegen Logo und Fotos; nur was dort wirklich vorkommt, ist Markenfarbe – die behalte und baue eine moderne, ruhige Palette darum (60 % ruhiger Grund, 30 % Marke, 10 % Akzent nur für Knöpfe).',
    '- Schriften der alten Seite: Playfair Display. Nur behalten, wenn sie zur Marke gehören; sonst eine passende, nicht generische Schriftkombination wählen.',
    '- Anrede: Die alte Seite spricht Kunden mit „Sie“ an – behalte das bei.',
    '- Hauptaktion auf jedem Bildschirm: Anrufen / Tisch reservieren. Auf dem Handy als feste Leiste unten (Anrufen + Route).',
    '- Kein KI-Look: keine Verläufe als Deko, keine Emojis als Icons, keine generischen Stockfotos, keine erfundenen Zahlen.',
    '',
    '## Seitenaufbau',
    'Eine einzige, lange Startseite (Onepager) mit Ankernavigation, dazu eigene Seiten für Impressum und Datenschutz:',
    '1. Hero: großes Foto, Name, Küche in einem Satz, heutige Öffnungszeit, Knöpfe „Anrufen“ und „Route planen“',
    '2. Speisekarte als echtes HTML (kein PDF), nach Kategorien; Preise nur, wenn sie bekannt sind',
    '3. Über uns: Geschichte, Gastgeber, was das Lokal besonders macht',
    '4. Galerie: Gerichte, Gastraum, Terrasse',
    '5. Öffnungszeiten und Anfahrt (Kartenlink statt eingebettetem Google Maps, wegen Datenschutz)',
    '6. Reservierung / Kontakt (Telefon zuerst, Formular optional)',
    'Footer: Adresse, Telefon, Öffnungszeiten kurz, Links zu Impressum und Datenschutz.',
    '',
    ...FIXED_TAIL,
    '',
    'Im Footer klein: „Website: Jana Berg · example.de/betriebe“.',
  ].join('\n');
  assert.equal(buildPrompt(LEAD, GOOD, SETTINGS), expected);
});

test('without an analysis: the starting position, no brand colours, formal address', () => {
  const prompt = buildPrompt(LEAD, null, SETTINGS);
  assert.deepEqual(section(prompt, '## Ausgangslage'), [
    'Die bisherige Website (https://daluca.de) ist nicht nutzbar: Nicht fürs Handy gebaut; Wirkt veraltet (© 2019). Es gibt also keine Texte und Bilder zum Übernehmen: Schreib Texte aus den Fakten oben und plane für Fotos klar beschriftete Platzhalter-Slots (z. B. „Foto: Gastraum, quer 3:2“), die ich mit echten Fotos des Betriebs fülle.',
  ]);
  assert.ok(!prompt.includes('## Was die bisherige Website hat'));
  assert.deepEqual(section(prompt, '## Stil und Vibe').slice(1, 3), [
    '- Es gibt keine Markenfarben. Leite eine Palette aus Branche und Ort ab (60 % ruhiger Grund, 30 % Marke, 10 % Akzent nur für Knöpfe). Wenn ich dir später ein Foto vom Ladenschild gebe, übernimm dessen Farben.',
    '- Anrede: „Sie“, außer die Branche ist klar jung/locker (dann frag mich).',
  ]);
  const facts = section(prompt, '## Fakten zum Betrieb (nur diese verwenden, nichts erfinden)');
  assert.ok(!facts.some((l) => l.startsWith('- Telefon:')), 'no phone anywhere: no phone line');
  assert.ok(!facts.some((l) => l.startsWith('- Social Media:')));
  assert.ok(!facts.some((l) => l.startsWith('- Öffnungszeiten laut alter Website:')));
  assert.equal(buildPrompt(LEAD, undefined, SETTINGS), prompt);
});

test('a failed analysis: the old site counts as unusable and lends no content', () => {
  const lead = { ...LEAD, reasons: ['Lädt nicht (über 12 s)'] };
  const prompt = buildPrompt(lead, FAILED, SETTINGS);
  assert.equal(
    section(prompt, '## Ausgangslage')[0],
    'Die bisherige Website (https://daluca.de) ist nicht nutzbar: Lädt nicht (über 12 s). Es gibt also keine Texte und Bilder zum Übernehmen: Schreib Texte aus den Fakten oben und plane für Fotos klar beschriftete Platzhalter-Slots (z. B. „Foto: Gastraum, quer 3:2“), die ich mit echten Fotos des Betriebs fülle.',
  );
  assert.ok(!prompt.includes('## Was die bisherige Website hat'));
  assert.equal(prompt, buildPrompt(lead, null, SETTINGS), 'a failed analysis adds nothing');
});

test('the starting position without a usable site', () => {
  const TAIL =
    ' Es gibt also keine Texte und Bilder zum Übernehmen: Schreib Texte aus den Fakten oben und plane für Fotos klar beschriftete Platzhalter-Slots (z. B. „Foto: Gastraum, quer 3:2“), die ich mit echten Fotos des Betriebs fülle.';
  const cases = [
    [{ website: '', reasons: ['Keine Website'] }, 'Der Betrieb hat bisher keine eigene Website.'],
    [{ website: undefined, reasons: undefined }, 'Der Betrieb hat bisher keine eigene Website.'],
    [{ website: '', reasons: ['Nur Social Media (Facebook)'] }, 'Der Betrieb hat bisher keine eigene Website, nur ein Social-Media-Profil.'],
    [{ website: '', reasons: ['Keine Website', 'Social-Profil'] }, 'Der Betrieb hat bisher keine eigene Website, nur ein Social-Media-Profil.'],
    [{ reasons: ['Website wirkt in Ordnung'] }, 'Die bisherige Website (https://daluca.de) ist nicht nutzbar: nicht erreichbar.'],
    [{ reasons: [] }, 'Die bisherige Website (https://daluca.de) ist nicht nutzbar: nicht erreichbar.'],
  ];
  for (const [fields, start] of cases) {
    const prompt = buildPrompt({ ...LEAD, ...fields }, null, SETTINGS);
    assert.deepEqual(section(prompt, '## Ausgangslage'), [start + TAIL], JSON.stringify(fields));
  }
  // A good analysis is not used as the old site when the lead has no website.
  const noSite = buildPrompt({ ...LEAD, website: '' }, GOOD, SETTINGS);
  assert.ok(noSite.includes('## Ausgangslage') && !noSite.includes('## Was die bisherige Website hat'));
});

test('an analysis with no title, description, navigation or headings leaves empty lines', () => {
  const prompt = buildPrompt({ ...LEAD, reasons: [] }, EMPTY_ANALYSIS, SETTINGS);
  const lines = prompt.split('\n');
  const start = lines.indexOf('## Was die bisherige Website hat');
  assert.deepEqual(lines.slice(start, start + 9), [
    '## Was die bisherige Website hat',
    'Übernimm die echten Inhalte, formuliere sie aber neu, klarer und kürzer. Kopiere kein Layout.',
    '', // no title, description, navigation or headings
    '', // no texts
    '', // no logo
    '', // no images
    '', // no problems
    '',
    '## Stil und Vibe',
  ]);
  const onlyLogo = buildPrompt({ ...LEAD, reasons: [] }, { ...EMPTY_ANALYSIS, logo: 'https://x.de/l.svg', nav: ['A'] }, SETTINGS)
    .split('\n');
  const at = onlyLogo.indexOf('## Was die bisherige Website hat');
  assert.deepEqual(onlyLogo.slice(at + 2, at + 8), [
    '- Navigation: A',
    '',
    '',
    'Logo: https://x.de/l.svg (herunterladen und als SVG/PNG einbinden; Logo nicht neu erfinden)',
    '',
    '',
  ]);
});

test('title line and introduction name the town: city, else search place, else the area', () => {
  const cases = [
    [{ city: 'Bielefeld', place: 'Gütersloh' }, '# Auftrag: Website für Trattoria Da Luca in Bielefeld', 'Wer in Bielefeld nach'],
    [{ city: '', place: 'Gütersloh' }, '# Auftrag: Website für Trattoria Da Luca in Gütersloh', 'Wer in Gütersloh nach'],
    [{ city: '', place: '' }, '# Auftrag: Website für Trattoria Da Luca', 'Wer in der Gegend nach'],
    [{ city: undefined, place: undefined }, '# Auftrag: Website für Trattoria Da Luca', 'Wer in der Gegend nach'],
  ];
  for (const [fields, title, intro] of cases) {
    const lines = buildPrompt({ ...LEAD, ...fields }, null, SETTINGS).split('\n');
    assert.equal(lines[0], title);
    assert.ok(lines[2].includes(intro), JSON.stringify(fields));
  }
});

test('facts: lead contacts win over the analysis; both opening hours are listed', () => {
  const facts = (lead, site) => section(buildPrompt(lead, site, {}), '## Fakten zum Betrieb (nur diese verwenden, nichts erfinden)');
  assert.ok(facts({ ...LEAD, phone: '0521 1' }, GOOD).includes('- Telefon: 0521 1'));
  assert.ok(facts({ ...LEAD, phone: '' }, GOOD).includes('- Telefon: 0521 987654'));
  assert.ok(facts({ ...LEAD, email: '' }, GOOD).includes('- E-Mail: info@daluca.de'));
  // A failed analysis still counts for contacts, but it has none.
  assert.ok(!facts({ ...LEAD, phone: '' }, FAILED).some((l) => l.startsWith('- Telefon')));
  assert.ok(
    facts({ ...LEAD, hours: '' }, GOOD).includes('- Öffnungszeiten laut alter Website: Öffnungszeiten Di–So 12–22 Uhr'),
    'without the map hours there is no hint about the difference',
  );
  const bare = facts({ name: 'X', type: 'Friseur' }, null);
  assert.deepEqual(bare, ['- Name: X', '- Branche: Friseur']);
});

test('trade profiles: six categories, each with vibe, action and six sections; unknown gets dienst', () => {
  assert.deepEqual(Object.keys(BRANCH), ['gastro', 'beauty', 'handwerk', 'gesundheit', 'handel', 'dienst']);
  for (const profile of Object.values(BRANCH)) {
    assert.equal(profile.sections.length, 6);
    assert.ok(profile.vibe && profile.action);
  }
  assert.equal(profileFor('handwerk'), BRANCH.handwerk);
  for (const category of [undefined, '', 'sport', 'constructor', '__proto__']) {
    assert.equal(profileFor(category), BRANCH.dienst, String(category));
  }
  const actions = {
    gastro: 'Anrufen / Tisch reservieren',
    beauty: 'Termin vereinbaren',
    handwerk: 'Anfrage stellen / Rückruf anfordern',
    gesundheit: 'Termin vereinbaren',
    handel: 'Vorbeikommen / Route planen',
    dienst: 'Anfrage / Termin',
    sport: 'Anfrage / Termin',
  };
  for (const [category, action] of Object.entries(actions)) {
    const prompt = buildPrompt({ ...LEAD, category }, null, {});
    assert.ok(prompt.split('\n')[2].endsWith(`Hauptaktion: ${action}.`), category);
    assert.ok(prompt.includes(`\n- Hauptaktion auf jedem Bildschirm: ${action}. Auf dem Handy`), category);
  }
  const sections = section(buildPrompt({ ...LEAD, category: 'gesundheit' }, null, {}), '## Seitenaufbau');
  assert.deepEqual(sections.slice(1, 8), [
    '1. Hero: Praxisname, Fachrichtung, Telefon und Termin-Knopf, Sprechzeiten heute',
    '2. Leistungen / Schwerpunkte',
    '3. Team mit Qualifikationen',
    '4. Sprechzeiten, Anfahrt, Parken, Barrierefreiheit',
    '5. Hinweis für Notfälle (Bereitschaftsdienst 116 117)',
    '6. Kontakt / Rezeptbestellung, falls angeboten',
    'Footer: Adresse, Telefon, Öffnungszeiten kurz, Links zu Impressum und Datenschutz.',
  ]);
});

test('the ending: a sender footer line only with a sender name', () => {
  const last = '4. Gib mir am Ende eine Liste aller [BITTE ERGÄNZEN]-Stellen und aller Fotos, die ich beim Inhaber besorgen muss.';
  const cases = [
    [{}, `${last}\n`],
    [{ name: '', web: 'example.de' }, `${last}\n`],
    [{ name: 'Jana' }, `${last}\n\nIm Footer klein: „Website: Jana“.`],
    [{ name: 'Jana', web: '' }, `${last}\n\nIm Footer klein: „Website: Jana“.`],
    [{ name: 'Jana', web: 'example.de' }, `${last}\n\nIm Footer klein: „Website: Jana · example.de“.`],
  ];
  for (const [settings, ending] of cases) {
    assert.ok(buildPrompt(LEAD, null, settings).endsWith(ending), JSON.stringify(settings));
  }
  assert.ok(buildPrompt(LEAD, null).endsWith(`${last}\n`), 'settings default to none');
});

test('colour mood', () => {
  const cases = [
    [['#ff0000', '#fff', '#c0c0c0'], 'eher warm'], // only six-digit forms count; the grey has no hue
    [['#FF0000'], 'eher warm'],
    [['#0000ff', '#00ff00'], 'eher kühl'],
    [['#ff0000', '#ff8800', '#0000ff', '#00ffff'], 'gemischt warm/kühl'], // two of four is not more than half
    [['#ff0000', '#ff8800', '#0000ff'], 'eher warm'],
    [['#ff0000', '#0000ff', '#00ff00'], 'gemischt warm/kühl'],
    [['#ffffff', '#000000', '#808080'], ''], // greys only: the colour item shows "()"
    [['red', '#12345', '#1234567', 'ff0000', ' #ff0000'], ''],
    [[], ''],
    [undefined, ''],
  ];
  for (const [colors, mood] of cases) assert.equal(colorMood(colors), mood, JSON.stringify(colors));
  const prompt = buildPrompt(LEAD, { ...GOOD, colors: ['#ffffff'] }, SETTINGS);
  assert.ok(prompt.includes('häufigste zuerst: #ffffff (). Vorsicht:'));
});

test('colour mood at the borders: hues 70 and 320 are cool', () => {
  const cases = [
    ['#ffff00', 'eher warm'], // 60
    ['#abcc00', 'eher warm'], // 69.7
    ['#aacc00', 'eher kühl'], // 70
    ['#d4ff00', 'eher kühl'], // 70.1
    ['#ff00d5', 'eher kühl'], // 309.9
    ['#ff00aa', 'eher kühl'], // 320
    ['#ff00a9', 'eher warm'], // 320.2
    ['#ff0055', 'eher warm'], // 340
  ];
  for (const [color, mood] of cases) assert.equal(colorMood([color]), mood, color);
});

test('prompt view decisions: cached analysis, when to analyse, late answers, status line', () => {
  const cached = { ...GOOD };
  assert.equal(cachedAnalysis({ siteInfo: cached }), cached);
  assert.equal(cachedAnalysis({ siteInfo: cached }, true), null);
  assert.equal(cachedAnalysis({}), null);

  assert.equal(needsAnalysis({ website: 'https://x.de' }, null), true);
  assert.equal(needsAnalysis({ website: 'https://x.de' }, cached), false);
  assert.equal(needsAnalysis({ website: '' }, null), false);
  assert.equal(needsAnalysis({}, null), false);
  assert.equal(analysingText({ website: 'https://x.de' }), 'Website https://x.de wird analysiert …');

  assert.equal(stillShowingPrompt({ mode: 'prompt', letterId: 'a' }, 'a'), true);
  assert.equal(stillShowingPrompt({ mode: 'prompt', letterId: 'b' }, 'a'), false);
  assert.equal(stillShowingPrompt({ mode: 'mail', letterId: 'a' }, 'a'), false);

  const words = [
    ['', 0],
    ['eins', 1],
    ['  eins\tzwei\n\ndrei  ', 3],
    ['# Auftrag: Website\n', 3],
  ];
  for (const [text, n] of words) assert.equal(wordCount(text), n, JSON.stringify(text));

  assert.equal(
    promptStatus(FAILED, 812),
    'Alte Website nicht lesbar (Seite nicht erreichbar). Der Prompt nutzt Kartendaten und Prüfung, 812 Wörter.',
  );
  assert.equal(promptStatus(GOOD, 900), '900 Wörter, mit Analyse der alten Website.');
  assert.equal(promptStatus(null, 700), '700 Wörter.');
});

test('the trailing line feed of a prompt without sender is not a word', () => {
  const prompt = buildPrompt(LEAD, null, {});
  assert.equal(wordCount(prompt), wordCount(prompt.trimEnd()));
});
