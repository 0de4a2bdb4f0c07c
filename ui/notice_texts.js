// The texts of the notices and status lines about the data file and printed letters.

// An error may come as any value.
const str = (v) => (v === undefined || v === null ? '' : String(v));

// The notice after start-up when the back end set unreadable data files aside; '' for none.
export function setAsideNotice(paths) {
  const files = Array.isArray(paths) ? paths.filter((p) => typeof p === 'string' && p !== '') : [];
  if (files.length === 0) return '';
  return files.length === 1
    ? `Die Datendatei war nicht lesbar. Welm hat sie zur Seite gelegt, damit nichts überschrieben wird: ${files[0]}. Was darin stand, liegt noch dort.`
    : `Diese Datendateien waren nicht lesbar. Welm hat sie zur Seite gelegt, damit nichts überschrieben wird: ${files.join(', ')}. Was darin stand, liegt noch dort.`;
}

// The warning shown in every view while changes are not being written to the data file.
export const NOT_LOADED_ALERT = 'Änderungen werden nicht gespeichert: Die Daten konnten beim Start nicht geladen werden. Damit die Datei nicht überschrieben wird, speichert Welm bis zum nächsten Start nichts.';
const SAVE_FAILED = 'Speichern fehlgeschlagen: ';
// The back end's write failures carry these words already; its other refusals do not.
export const saveFailedText = (error) => (str(error).startsWith(SAVE_FAILED) ? str(error) : `${SAVE_FAILED}${str(error)}`);
export const saveFailedAlert = (error) => `Änderungen werden nicht gespeichert – ${saveFailedText(error)}`;

// Status messages of "Briefe drucken" and of marking the printed letters as sent.
export const printedText = (n) => `${n} ${n === 1 ? 'Brief' : 'Briefe'} an den Drucker geschickt.`;
export const markedText = (n) => `${n} ${n === 1 ? 'Lead' : 'Leads'} auf „Brief verschickt“ gesetzt, Wiedervorlage in 7 Tagen.`;
