// Messages of printing and of the data file that count or name things.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { printedText, markedText, setAsideNotice, saveFailedAlert } = await import('../../ui/flow.js');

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

test('the warning of a failed save carries the error text', () => {
  assert.equal(saveFailedAlert('Kein Speicherplatz (os error 28)'),
    'Änderungen werden nicht gespeichert – Speichern fehlgeschlagen: Kein Speicherplatz (os error 28)');
});
