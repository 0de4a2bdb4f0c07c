// German messages of form fields, written from each field's own rule.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { constraintMessage } from '../../ui/field_rules.js';

const price = { min: '0', step: '50', unit: '€', example: 800 };
const goal = { min: '1', step: '1', example: 6 };

test('a number outside its rule gets what is allowed and values that fit', () => {
  const cases = [
    [price, { stepMismatch: true }, '825', 'Bitte einen Betrag in Schritten von 50 € ab 0 € eingeben, z. B. 800 € oder 850 €.'],
    [price, { rangeUnderflow: true }, '-50', 'Bitte einen Betrag in Schritten von 50 € ab 0 € eingeben, z. B. 800 €.'],
    // A field that cannot read what was typed ("1e") reports no value: the example stands in.
    [price, { badInput: true }, '', 'Bitte einen Betrag in Schritten von 50 € ab 0 € eingeben, z. B. 800 €.'],
    [goal, { rangeUnderflow: true }, '0', 'Bitte eine ganze Zahl ab 1 eingeben, z. B. 6.'],
    [goal, { stepMismatch: true }, '2.5', 'Bitte eine ganze Zahl ab 1 eingeben, z. B. 2 oder 3.'],
    // Steps count from the minimum; neighbours outside the bounds are left out.
    [{ min: '10', max: '30', step: '15' }, { stepMismatch: true }, '29', 'Bitte eine Zahl in Schritten von 15 von 10 bis 30 eingeben, z. B. 25.'],
    [{ max: '5', step: '0.5' }, { rangeOverflow: true }, '7', 'Bitte eine Zahl in Schritten von 0,5 bis 5 eingeben, z. B. 5.'],
    [{ min: '0', step: 'any', unit: '€' }, { rangeUnderflow: true }, '-1', 'Bitte einen Betrag ab 0 € eingeben, z. B. 0 €.'],
    [{ min: '0', step: '0' }, { stepMismatch: true }, '1.5', 'Bitte eine ganze Zahl ab 0 eingeben, z. B. 1 oder 2.'],
    [{ min: '1000', step: '1000', unit: '€' }, { stepMismatch: true }, '1500', 'Bitte einen Betrag in Schritten von 1.000 € ab 1.000 € eingeben, z. B. 1.000 € oder 2.000 €.'],
  ];
  for (const [rule, validity, value, message] of cases) {
    assert.equal(constraintMessage(rule, validity, value), message, `${JSON.stringify(rule)} ${value}`);
  }
});

test('required and pattern fields, and a field that keeps its rule', () => {
  assert.equal(constraintMessage({}, { valueMissing: true }), 'Bitte ausfüllen.');
  assert.equal(constraintMessage({ title: 'fünf Ziffern' }, { patternMismatch: true }, '123'), 'Bitte so eingeben: fünf Ziffern.');
  assert.equal(constraintMessage({}, { patternMismatch: true }, '123'), 'Bitte im verlangten Format eingeben.');
  assert.equal(constraintMessage(price, { valid: true }, '850'), '');
});
