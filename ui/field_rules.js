// The German message of a form field that fails its own constraint, written from the field's
// rule (min, max, step, required, pattern) so that it says what is allowed, with an example.
// The engine's own messages are English or follow the system's language, and say only
// "Enter a valid value" to a price of 825 in steps of 50. Pure: no document.

const number = new Intl.NumberFormat('de-DE', { maximumFractionDigits: 6 });

const numberOf = (text) => (text === '' || text === undefined || text === null ? null : Number(text));
const isNumber = (n) => typeof n === 'number' && Number.isFinite(n);

// rule: { min, max, step, title, unit, example } as the field's attributes
// give them (texts); `unit` is written after each amount ("€"), `example` is a value that fits.
// validity: the field's ValidityState (or its flags). value: the field's text.
// Returns '' when the field keeps to its rule.
export function constraintMessage(rule, validity, value = '') {
  if (validity.valueMissing) return 'Bitte ausfüllen.';
  if (validity.patternMismatch) {
    return rule.title ? `Bitte so eingeben: ${rule.title}.` : 'Bitte im verlangten Format eingeben.';
  }
  const numeric = validity.badInput || validity.rangeUnderflow || validity.rangeOverflow || validity.stepMismatch;
  if (!numeric) return '';

  const unit = rule.unit ? ` ${rule.unit}` : '';
  const amount = (n) => `${number.format(n)}${unit}`;
  const min = numberOf(rule.min);
  const max = numberOf(rule.max);
  const stepText = String(rule.step ?? '').trim().toLowerCase();
  const stepNumber = numberOf(stepText);
  // A missing, zero or unreadable step is the engine's default of 1.
  const step = stepText === 'any' ? null : (isNumber(stepNumber) && stepNumber > 0 ? stepNumber : 1);
  const whole = step === 1 && (min === null || Number.isInteger(min));

  let what;
  if (step === null) what = unit ? 'einen Betrag' : 'eine Zahl';
  else if (whole) what = unit ? 'einen ganzen Betrag' : 'eine ganze Zahl';
  else what = `${unit ? 'einen Betrag' : 'eine Zahl'} in Schritten von ${amount(step)}`;

  let range = '';
  if (isNumber(min) && isNumber(max)) range = ` von ${amount(min)} bis ${amount(max)}`;
  else if (isNumber(min)) range = ` ab ${amount(min)}`;
  else if (isNumber(max)) range = ` bis ${amount(max)}`;

  // The allowed values next to the one typed; otherwise the field's own example, else a bound.
  const fits = (n) => (!isNumber(min) || n >= min) && (!isNumber(max) || n <= max);
  const typed = numberOf(value);
  let examples = [];
  if (validity.stepMismatch && isNumber(typed) && step !== null) {
    const base = isNumber(min) ? min : 0;
    const below = base + Math.floor((typed - base) / step) * step;
    examples = [below, below + step].map((n) => Number(n.toFixed(6))).filter(fits);
  }
  if (examples.length === 0) {
    const example = numberOf(rule.example);
    if (isNumber(example) && fits(example)) examples = [example];
    else if (isNumber(min)) examples = [min];
    else if (isNumber(max)) examples = [max];
  }
  const hint = examples.length ? `, z. B. ${examples.map(amount).join(' oder ')}` : '';
  return `Bitte ${what}${range} eingeben${hint}.`;
}
