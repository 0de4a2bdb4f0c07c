// The settings view: the sender and work settings, and the data folder.
import { DEFAULTS } from './flow.js';
import { isEmailAddress } from './settings_checks.js';
import { constraintMessage } from './field_rules.js';
import { $, $$, flash } from './dom.js';
import { revealItemInDir } from './shell.js';
import { me, setSettings, isLoaded, folderKnown } from './state.js';

export function fillSettings() {
  const form = $('#settings-form');
  for (const [key, value] of Object.entries(me())) {
    const control = form.elements.namedItem(key);
    if (control && 'value' in control) control.value = value === null || value === undefined ? '' : String(value);
  }
  checkEmailField();
  for (const field of ruledFields()) checkRuledField(field);
}

// Fields with a rule of their own (number bounds and steps, required, a pattern): their message is
// written from that rule in German, with an example that fits.
const ruledFields = () => $$('#settings-form :is([min], [max], [step], [required], [pattern])');

function checkRuledField(field) {
  field.setCustomValidity('');
  const rule = {
    min: field.min, max: field.max, step: field.step, title: field.title, unit: field.dataset.unit,
    example: DEFAULTS[field.name],
  };
  field.setCustomValidity(constraintMessage(rule, field.validity, field.value));
}

for (const field of ruledFields()) field.addEventListener('input', () => checkRuledField(field));

// The address is checked here, not by the engine: its own check refuses international domains.
function checkEmailField() {
  const field = $('#s-email');
  const value = field.value.trim();
  field.setCustomValidity(value === '' || isEmailAddress(value)
    ? ''
    : 'Bitte eine gültige E-Mail-Adresse eingeben, z. B. name@beispiel.de.');
}

$('#s-email').addEventListener('input', checkEmailField);

const SETTINGS_KEYS = ['name', 'phone', 'street', 'email', 'city', 'web', 'home', 'goal', 'price', 'care'];
const SAVED_SHOWN_MS = 2500;

// Runs only once the form's own checks (goal, price step, care, e-mail) have passed.
$('#settings-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const form = event.currentTarget;
  const settings = {};
  for (const key of SETTINGS_KEYS) {
    const control = form.elements.namedItem(key);
    if (control && 'value' in control) settings[key] = control.value;
  }
  // As the engine's e-mail field did: blanks around the address are not part of it.
  if (typeof settings.email === 'string') settings.email = settings.email.trim();
  setSettings(settings);
  const place = $('#place');
  if (place.value === '') place.value = settings.home ?? '';
  if (isLoaded()) flash('#settings-status', 'Gespeichert.');
  else flash('#settings-status', 'Nicht gespeichert – die Daten konnten beim Start nicht geladen werden.', true);
  // Each save clears the line on its own schedule, whatever it shows by then.
  setTimeout(() => flash('#settings-status', ''), SAVED_SHOWN_MS);
});

$('#open-data').addEventListener('click', () => {
  // Before the first save there is no data file, and no folder to show it in.
  if (isLoaded() && !folderKnown()) {
    flash('#settings-status', 'Den Ordner gibt es erst nach dem ersten Speichern – zum Beispiel hier mit „Speichern“.');
    return;
  }
  Promise.resolve()
    .then(() => revealItemInDir($('#data-path').textContent))
    .catch(() => {});
});
