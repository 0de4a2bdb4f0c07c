// Messages of printing and of the data file that count or name things.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { printedText, markedText, setAsideNotice, saveFailedAlert, saveFailedText } = await import('../../ui/notice_texts.js');

test('printing and marking count letters and leads in singular and plural', () => {
  assert.equal(printedText(1), '1 Brief an den Drucker geschickt.');
  assert.equal(printedText(3), '3 Briefe an den Drucker geschickt.');
  assert.equal(markedText(1), '1 Lead auf „Brief verschickt“ gesetzt, Wiedervorlage in 7 Tagen.');
  assert.equal(markedText(2), '2 Leads auf „Brief verschickt“ gesetzt, Wiedervorlage in 7 Tagen.');
});

test('the notice names every data file set aside, and nothing without one', () => {
  const one = '/home/u/.local/share/de.pemko.welm/welm.json.broken-1765000000000';
  const two = '/home/u/.local/share/de.pemko.welm/welm.json.bak.broken-1765000000001';
  assert.equal(setAsideNotice([one]),
    `Die Datendatei war nicht lesbar. Welm hat sie zur Seite gelegt, damit nichts überschrieben wird: ${one}. Was darin stand, liegt noch dort.`);
  assert.equal(setAsideNotice([one, two]),
    `Diese Datendateien waren nicht lesbar. Welm hat sie zur Seite gelegt, damit nichts überschrieben wird: ${one}, ${two}. Was darin stand, liegt noch dort.`);
  for (const none of [undefined, null, [], [''], [3, null], 'welm.json', {}]) assert.equal(setAsideNotice(none), '', JSON.stringify(none));
  assert.equal(setAsideNotice([7, one]).includes(`gelegt, damit nichts überschrieben wird: ${one}.`), true);
});

test('a failed save is named once, whether the error text names it or not', () => {
  const cases = [
    ['Kein Speicherplatz (os error 28)', 'Speichern fehlgeschlagen: Kein Speicherplatz (os error 28)'],
    ['Speichern fehlgeschlagen: No space left on device (os error 28)', 'Speichern fehlgeschlagen: No space left on device (os error 28)'],
    ['Ordner /home/u/.local/share/de.pemko.welm: Permission denied (os error 13)',
      'Speichern fehlgeschlagen: Ordner /home/u/.local/share/de.pemko.welm: Permission denied (os error 13)'],
    ['Ungültige Daten – nichts gespeichert.', 'Speichern fehlgeschlagen: Ungültige Daten – nichts gespeichert.'],
  ];
  for (const [error, line] of cases) {
    assert.equal(saveFailedText(error), line, error);
    assert.equal(saveFailedAlert(error), `Änderungen werden nicht gespeichert – ${line}`, error);
  }
});
