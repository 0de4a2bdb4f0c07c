// The prompt with which Claude Code builds a preview website for a lead.
// Pure: reads only its arguments, never the page or the back end, so it runs under node --test.

// Mood, main action and page sections per trade category.
export const BRANCH = {
  gastro: {
    vibe: 'appetitlich und einladend: Die Atmosphäre des Lokals soll man spüren, bevor man es betritt. Echte, große Fotos von Gerichten und Räumen tragen die Seite.',
    action: 'Anrufen / Tisch reservieren',
    sections: [
      'Hero: großes Foto, Name, Küche in einem Satz, heutige Öffnungszeit, Knöpfe „Anrufen“ und „Route planen“',
      'Speisekarte als echtes HTML (kein PDF), nach Kategorien; Preise nur, wenn sie bekannt sind',
      'Über uns: Geschichte, Gastgeber, was das Lokal besonders macht',
      'Galerie: Gerichte, Gastraum, Terrasse',
      'Öffnungszeiten und Anfahrt (Kartenlink statt eingebettetem Google Maps, wegen Datenschutz)',
      'Reservierung / Kontakt (Telefon zuerst, Formular optional)',
    ],
  },
  beauty: {
    vibe: 'persönlich, gepflegt und modern: Menschen und Ergebnisse zeigen, warme Ansprache, ruhiges Layout mit viel Luft.',
    action: 'Termin vereinbaren',
    sections: [
      'Hero: Foto aus dem Salon, Name, Spezialität in einem Satz, Knopf „Termin vereinbaren“ (Anruf oder Buchungslink)',
      'Leistungen und Preise als übersichtliche Liste/Tabelle (nur echte Preise, sonst „ab … – bitte ergänzen“)',
      'Team mit Fotos und Schwerpunkten',
      'Galerie mit echten Arbeiten',
      'Öffnungszeiten und Anfahrt',
      'Häufige Fragen (Termin absagen, Parken, Zahlung)',
    ],
  },
  handwerk: {
    vibe: 'solide, vertrauenswürdig und regional: klare Sprache, echte Projektfotos statt Stockbilder, Kompetenz durch Fakten (Meisterbetrieb, Jahre, Einsatzgebiet).',
    action: 'Anfrage stellen / Rückruf anfordern',
    sections: [
      'Hero: Projektfoto, Gewerk + Region in einem Satz, Knöpfe „Anrufen“ und „Anfrage senden“',
      'Leistungen, je Leistung ein kurzer Block mit Foto',
      'Referenzen / Projekte (Vorher-nachher, nur echte)',
      'Ablauf: Anfrage → Besichtigung → Angebot → Umsetzung',
      'Über den Betrieb: Inhaber, Team, Meisterbrief, seit wann',
      'Einsatzgebiet und Kontakt mit Rückruf-Formular',
    ],
  },
  gesundheit: {
    vibe: 'ruhig, sauber und vertrauensvoll: klare Informationen statt Werbung, barrierearm, gut lesbar auch für ältere Menschen. Heilmittelwerbegesetz beachten: keine Heilversprechen.',
    action: 'Termin vereinbaren',
    sections: [
      'Hero: Praxisname, Fachrichtung, Telefon und Termin-Knopf, Sprechzeiten heute',
      'Leistungen / Schwerpunkte',
      'Team mit Qualifikationen',
      'Sprechzeiten, Anfahrt, Parken, Barrierefreiheit',
      'Hinweis für Notfälle (Bereitschaftsdienst 116 117)',
      'Kontakt / Rezeptbestellung, falls angeboten',
    ],
  },
  handel: {
    vibe: 'lokal und persönlich statt Onlineshop-Kälte: Sortiment und Ladenatmosphäre zeigen, Lust auf einen Besuch machen.',
    action: 'Vorbeikommen / Route planen',
    sections: [
      'Hero: Foto vom Laden, Name, was es hier gibt, heutige Öffnungszeit, Knopf „Route planen“',
      'Sortiment / Marken / Besonderheiten',
      'Über den Laden und das Team',
      'Aktuelles (nur echte Aktionen; leer lassen statt erfinden)',
      'Öffnungszeiten, Anfahrt, Parken',
      'Kontakt',
    ],
  },
  dienst: {
    vibe: 'professionell, klar und seriös: Kompetenz durch Fakten, ruhige Typografie, wenig Effekte.',
    action: 'Anfrage / Termin',
    sections: [
      'Hero: Leistung in einem Satz, für wen, Kontakt-Knopf',
      'Leistungen',
      'Über uns / Team',
      'So arbeiten wir (Ablauf)',
      'Referenzen (nur echte)',
      'Kontakt / Termin',
    ],
  },
};

const FINE = 'Website wirkt in Ordnung';

// Stored leads and analyses come from a file: read every field defensively.
const text = (v) => (v === undefined || v === null ? '' : String(v));
const texts = (v) => (Array.isArray(v) ? v.map(text) : []);
const quoted = (v) => `„${v}“`;

// A Markdown bullet list of the items that are present.
function list(items) {
  return items
    .filter((item) => item !== undefined && item !== null && item !== '' && item !== 0 && item !== false)
    .map((item) => `- ${item}`)
    .join('\n');
}

// The profile of a category; unknown or missing categories get the neutral one.
export function profileFor(category) {
  return Object.hasOwn(BRANCH, text(category)) ? BRANCH[category] : BRANCH.dienst;
}

const HEX_COLOR = /^#[0-9a-f]{6}$/i;

// Hue in degrees of a "#rrggbb" colour, or null for a pure grey.
function hueOf(color) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(color.slice(i, i + 2), 16) / 255);
  const max = Math.max(r, g, b);
  const diff = max - Math.min(r, g, b);
  if (diff === 0) return null;
  let hue;
  if (max === r) hue = 60 * ((g - b) / diff);
  else if (max === g) hue = 60 * ((b - r) / diff + 2);
  else hue = 60 * ((r - g) / diff + 4);
  return hue < 0 ? hue + 360 : hue;
}

// Whether the old site's colours lean warm or cool; empty when none has a hue.
export function colorMood(colors) {
  const hues = texts(colors)
    .filter((c) => HEX_COLOR.test(c))
    .map(hueOf)
    .filter((h) => h !== null);
  if (hues.length === 0) return '';
  const warm = hues.filter((h) => h < 70 || h > 320).length;
  if (warm * 2 > hues.length) return 'eher warm';
  if (warm === 0) return 'eher kühl';
  return 'gemischt warm/kühl';
}

function factLines(lead, site) {
  const phone = text(lead.phone) || (texts(site?.phones)[0] ?? '');
  const email = text(lead.email) || (texts(site?.emails)[0] ?? '');
  const hours = text(lead.hours);
  const siteHours = text(site?.hours);
  const socials = texts(site?.socials);
  return list([
    `Name: ${text(lead.name)}`,
    `Branche: ${text(lead.type)}`,
    lead.address && `Adresse: ${text(lead.address)}`,
    phone && `Telefon: ${phone}`,
    email && `E-Mail: ${email}`,
    hours && `Öffnungszeiten (OpenStreetMap-Format, bitte in lesbares Deutsch umsetzen): ${hours}`,
    siteHours &&
      `Öffnungszeiten laut alter Website: ${siteHours}` +
        (hours ? ' (weicht das von OpenStreetMap ab, gilt die Website; im Zweifel [BITTE ERGÄNZEN])' : ''),
    ...texts(lead.facts),
    lead.website && `Bisherige Website: ${text(lead.website)}`,
    socials.length && `Social Media: ${socials.join(', ')}`,
    lead.note && `Notizen aus meinem Gespräch: ${text(lead.note)}`,
  ]);
}

// Each optional part takes one empty line when absent, else an empty line and its content.
const part = (present, content) => (present ? `\n${content}` : '');

function oldSiteBlock(site, problems) {
  const nav = texts(site.nav);
  const headings = texts(site.headings);
  const snippets = texts(site.texts);
  const images = texts(site.images);
  const logo = text(site.logo);
  return [
    '## Was die bisherige Website hat',
    'Übernimm die echten Inhalte, formuliere sie aber neu, klarer und kürzer. Kopiere kein Layout.',
    list([
      site.title && `Seitentitel: ${quoted(text(site.title))}`,
      site.description && `Beschreibung: ${quoted(text(site.description))}`,
      nav.length && `Navigation: ${nav.join(' · ')}`,
      headings.length && `Überschriften: ${headings.map(quoted).join(', ')}`,
    ]),
    part(snippets.length, `Textauszüge (Fakten daraus übernehmen):\n${list(snippets.map(quoted))}`),
    part(logo, `Logo: ${logo} (herunterladen und als SVG/PNG einbinden; Logo nicht neu erfinden)`),
    part(
      images.length,
      'Bilder der alten Seite (nur verwenden, wenn der Inhaber zustimmt; sonst als Platzhalter-Slots mit passendem Seitenverhältnis):\n' +
        list(images),
    ),
    part(problems.length, `Probleme der alten Seite, die die neue lösen muss: ${problems.join('; ')}.`),
  ].join('\n');
}

function noSiteBlock(lead, problems) {
  const website = text(lead.website);
  const start = website
    ? `Die bisherige Website (${website}) ist nicht nutzbar: ${problems.length ? problems.join('; ') : 'nicht erreichbar'}.`
    : 'Der Betrieb hat bisher keine eigene Website' +
      (problems.some((p) => p.includes('Social')) ? ', nur ein Social-Media-Profil.' : '.');
  return [
    '## Ausgangslage',
    start +
      ' Es gibt also keine Texte und Bilder zum Übernehmen: Schreib Texte aus den Fakten oben und plane für Fotos klar beschriftete Platzhalter-Slots (z. B. „Foto: Gastraum, quer 3:2“), die ich mit echten Fotos des Betriebs fülle.',
  ].join('\n');
}

function styleLines(profile, site) {
  const colors = texts(site?.colors);
  const fonts = texts(site?.fonts);
  const addressForm = text(site?.address_form);
  return list([
    `Stimmung für diese Branche: ${profile.vibe}`,
    colors.length
      ? `Farben aus dem Code der alten Seite, häufigste zuerst: ${colors.join(', ')} (${colorMood(colors)}). Vorsicht: Das können auch Standardfarben des alten Themes sein. Prüfe gegen Logo und Fotos; nur was dort wirklich vorkommt, ist Markenfarbe – die behalte und baue eine moderne, ruhige Palette darum (60 % ruhiger Grund, 30 % Marke, 10 % Akzent nur für Knöpfe).`
      : 'Es gibt keine Markenfarben. Leite eine Palette aus Branche und Ort ab (60 % ruhiger Grund, 30 % Marke, 10 % Akzent nur für Knöpfe). Wenn ich dir später ein Foto vom Ladenschild gebe, übernimm dessen Farben.',
    fonts.length &&
      `Schriften der alten Seite: ${fonts.join(', ')}. Nur behalten, wenn sie zur Marke gehören; sonst eine passende, nicht generische Schriftkombination wählen.`,
    addressForm
      ? `Anrede: Die alte Seite spricht Kunden mit ${quoted(addressForm)} an – behalte das bei.`
      : 'Anrede: „Sie“, außer die Branche ist klar jung/locker (dann frag mich).',
    `Hauptaktion auf jedem Bildschirm: ${profile.action}. Auf dem Handy als feste Leiste unten (Anrufen + Route).`,
    'Kein KI-Look: keine Verläufe als Deko, keine Emojis als Icons, keine generischen Stockfotos, keine erfundenen Zahlen.',
  ]);
}

// The whole prompt for one lead. `site` is its SiteAnalysis or null; a failed one
// (non-empty error) still feeds contacts and style, but not the old-site block.
export function buildPrompt(lead, site, settings = {}) {
  const analysis = site && typeof site === 'object' ? site : null;
  const profile = profileFor(lead.category);
  const withSite = analysis !== null && !text(analysis.error) && !!text(lead.website);
  const town = text(lead.city) || text(lead.place);
  const problems = texts(lead.reasons).filter((r) => r !== FINE);
  const senderName = text(settings?.name);
  const senderWeb = text(settings?.web);

  const lines = [
    `# Auftrag: Website für ${text(lead.name)}${town ? ` in ${town}` : ''}`,
    '',
    `Baue eine komplette, fertige Website für einen echten lokalen Betrieb. Ich zeige sie dem Inhaber als kostenlosen Entwurf, um ihn als Kunden zu gewinnen – sie muss also auf den ersten Blick professioneller wirken als alles, was er bisher hat, und auf dem Handy perfekt funktionieren. Ziel der Seite: Wer in ${town || 'der Gegend'} nach ${quoted(text(lead.type))} sucht, versteht in drei Sekunden, was es hier gibt, und kommt mit einem Tipp zur Hauptaktion: ${profile.action}.`,
    '',
    '## Fakten zum Betrieb (nur diese verwenden, nichts erfinden)',
    factLines(lead, analysis),
    '',
    withSite ? oldSiteBlock(analysis, problems) : noSiteBlock(lead, problems),
    '',
    '## Stil und Vibe',
    styleLines(profile, analysis),
    '',
    '## Seitenaufbau',
    'Eine einzige, lange Startseite (Onepager) mit Ankernavigation, dazu eigene Seiten für Impressum und Datenschutz:',
    ...profile.sections.map((section, i) => `${i + 1}. ${section}`),
    'Footer: Adresse, Telefon, Öffnungszeiten kurz, Links zu Impressum und Datenschutz.',
    '',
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
  const footer = senderName
    ? `\nIm Footer klein: „Website: ${senderName}${senderWeb ? ` · ${senderWeb}` : ''}“.`
    : '';
  return `${lines.join('\n')}\n${footer}`;
}

// ---- the prompt view's decisions (the page wires them to the bridge and the DOM) ----

// The analysis to build from: the cached one, unless a fresh one is asked for.
export function cachedAnalysis(lead, fresh = false) {
  const info = lead.siteInfo;
  return !fresh && info && typeof info === 'object' && !Array.isArray(info) ? info : null;
}

// Whether `analyze_site` has to be asked before the prompt can be written.
export function needsAnalysis(lead, analysis) {
  return analysis === null && text(lead.website) !== '';
}

// The message while the analysis runs.
export function analysingText(lead) {
  return `Website ${text(lead.website)} wird analysiert …`;
}

// A late answer writes its prompt only while the view still shows this lead's prompt.
export function stillShowingPrompt(compose, leadId) {
  return compose.mode === 'prompt' && compose.letterId === leadId;
}

// Runs of non-blank characters between white space.
export function wordCount(value) {
  return text(value).split(/\s+/).filter(Boolean).length;
}

// The status line after the prompt is written; never an error.
export function promptStatus(analysis, words) {
  const error = text(analysis?.error);
  if (error) {
    return `Alte Website nicht lesbar (${error}). Der Prompt nutzt Kartendaten und Prüfung, ${words} Wörter.`;
  }
  return `${words} Wörter${analysis ? ', mit Analyse der alten Website' : ''}.`;
}
