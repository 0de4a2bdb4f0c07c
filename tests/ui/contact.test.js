// Phone links and e-mail addresses: what a dialler gets and which addresses the settings take.
import { test } from 'node:test';
import assert from 'node:assert/strict';

const { telUrl } = await import('../../ui/phone_link.js');
const { isEmailAddress } = await import('../../ui/settings_checks.js');

test('the tel: link carries only what a dialler takes, without the trunk "(0)"', () => {
  const cases = [
    ['+49 (0)521 123-45', 'tel:+4952112345'],
    ['+49(0)521 123-45', 'tel:+4952112345'],
    ['+49 ( 0 ) 521 12345', 'tel:+4952112345'],
    ['0049 (0)521 12345', 'tel:004952112345'],
    ['0521 / 12 34 56', 'tel:0521123456'],
    ['(0521) 12345', 'tel:052112345'],
    ['0521.123.456', 'tel:0521123456'],
    ['+49 521 123456; +49 171 99', 'tel:+49521123456'],
    ['0521 1234, 0171 99', 'tel:05211234'],
    ['Tel.: +49 521 1', 'tel:+495211'],
    ['0521 1+2', 'tel:052112'],
    ['keine', ''],
    ['', ''],
    [null, ''],
  ];
  for (const [phone, url] of cases) assert.equal(telUrl(phone), url, JSON.stringify(phone));
});

test('e-mail addresses: international domains as typed, malformed ones refused', () => {
  const good = ['max@müller-web.de', 'jana@example.de', 'Jörg.Bäcker@bäckerei-sonne.de', 'info@xn--mller-web-q9a.de',
    'a+b@c.de', 'a@localhost', 'name@sub.domain.example'];
  const bad = ['kein-at-zeichen', '@example.de', 'jana@', 'a@@b.de', 'a@b@c.de', 'a b@c.de', 'a@b c.de', 'a@-b.de',
    'a@b-.de', 'a@b..de', 'a@.de', 'a@b.de.', '"a"@b.de', 'a@[127.0.0.1]', `${'x'.repeat(65)}@b.de`, `a@${'b'.repeat(64)}.de`];
  for (const address of good) assert.equal(isEmailAddress(address), true, address);
  for (const address of bad) assert.equal(isEmailAddress(address), false, address);
});
