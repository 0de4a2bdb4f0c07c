// Version comparison of the update check.
import test from 'node:test';
import assert from 'node:assert/strict';
import { newer } from '../../ui/version_order.js';

test('newer compares the first three dotted pieces as numbers', () => {
  const cases = [
    ['1.0.10', '1.0.9', true], // numbers, not text
    ['1.0.9', '1.0.10', false],
    ['2', '1.9.9', true], // missing pieces count as 0
    ['1.9.9', '2', false],
    ['1.0.0', '1.0.0', false],
    ['1', '1.0.0', false],
    ['1.0.0.1', '1.0.0', false], // a fourth piece is ignored
    ['1.0.1-beta', '1.0.0', false], // a piece with letters counts as 0
    ['1.1.0-rc.1', '1.0.9', true], // the earlier pieces still decide
    ['1..1', '1.0.0', true], // an empty piece counts as 0
    ['1.0.1', '1.0.0', true],
    ['1.1', '1.0.99', true],
    ['10.0.0', '9.99.99', true],
  ];
  for (const [a, b, expected] of cases) assert.equal(newer(a, b), expected, `${a} against ${b}`);
});

test('newer takes any value as text, never throwing', () => {
  const cases = [
    [2, '1.9.9', true],
    [null, '0.0.0', false],
    [undefined, '0.0.0', false],
    ['', '0.0.0', false],
    ['abc', '0.0.1', false],
    ['0.0.1', 'abc', true],
    ['Infinity', '1.0.0', false], // not a finite number: 0
  ];
  for (const [a, b, expected] of cases) assert.equal(newer(a, b), expected, `${String(a)} against ${String(b)}`);
});
