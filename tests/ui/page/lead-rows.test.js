// What a lead row offers the user: the number to dial, the website link, the badge of a lead
// whose check never ended, its note, and the printing message.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, openLeadList, closePage, text } from './browser.js';
import { lead, business, byId } from './fixtures.js';
import { stubPrint } from './clipboard.js';

const NOW = new Date('2026-03-28T10:00:00+01:00');

describe('lead rows', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const openLeads = (leads) => openLeadList(env, leads, NOW);
  const row = (page, l) => page.locator(`#lead-list [data-id="${l.id}"]`);

  it('dials the number without the trunk "(0)" and shows it as stored', async () => {
    const trunk = lead({ phone: '+49 (0)521 123-45' });
    const noDigits = lead({ phone: 'auf Anfrage' });
    const page = await openLeads([trunk, noDigits]);
    assert.equal(await row(page, trunk).locator('.meta a').getAttribute('href'), 'tel:+4952112345');
    assert.match(await row(page, trunk).locator('.meta').innerText(), / · \+49 \(0\)521 123-45$/);
    assert.equal(await row(page, noDigits).locator('.meta a').count(), 0);
    assert.match(await row(page, noDigits).locator('.meta').innerText(), / · auf Anfrage$/);
    await closePage(page);
  });

  it('offers "Seite öffnen" only for a web address', async () => {
    const cases = [
      ['https://sonne.de/', true],
      ['HTTP://sonne.de', true],
      ['ftp://sonne.de', false],
      ['javascript:alert(1)', false],
      ['www.sonne.de', false],
      ['', false],
    ];
    const leads = cases.map(([website]) => lead({ website, score: 50 }));
    const page = await openLeads(leads);
    for (const [i, [website, shown]] of cases.entries()) {
      const link = row(page, leads[i]).locator('a', { hasText: 'Seite öffnen' });
      assert.equal(await link.count(), shown ? 1 : 0, website);
    }
    await closePage(page);
  });

  it('a lead kept during a check says "prüft" only while that check runs', async () => {
    const earlier = lead({ name: 'Von gestern', website: 'https://gestern.de/', score: null, reasons: [] });
    const page = await openPage(env, { answers: { load_state: { value: { leads: byId([earlier]) } } } });
    await page.click('.side [data-view="leads"]');
    assert.equal(await text(page, `[data-id="${earlier.id}"] .score`), '–');
    assert.equal(await page.getAttribute(`[data-id="${earlier.id}"] .score`, 'title'), 'Website nicht geprüft');

    const open = business({ name: 'Wird geprüft', website: 'https://jetzt.de/', score: null, reasons: [] });
    await page.evaluate((value) => window.__fake.answer('search', { value }), { place: 'Bielefeld', lat: 52, lon: 8.5, businesses: [open] });
    await page.click('.side [data-view="search"]');
    await page.fill('#place', 'Bielefeld');
    await page.click('#search-btn');
    await page.locator(`[data-rid="${open.id}"] [data-save]`).click();
    await page.click('.side [data-view="leads"]');
    assert.equal(await text(page, `[data-id="${open.id}"] .score`), 'prüft');
    // The run ends without an event for it: the lead stays without a score and says so.
    await page.evaluate(() => window.__fake.resolve('audit_sites', 1));
    await page.waitForFunction(() => window.__fake.count('save_state') === 2);
    await page.click('.side [data-view="leads"]');
    assert.equal(await text(page, `[data-id="${open.id}"] .score`), '–');
    await closePage(page);
  });

  it('a note shows its lines, up to about eight; a longer one scrolls', async () => {
    const lines = (n) => Array.from({ length: n }, (_, i) => `Zeile ${i + 1}`).join('\n');
    const short = lead({ note: 'Inhaber Jens' });
    const three = lead({ note: lines(3) });
    const long = lead({ note: lines(20) });
    const page = await openLeads([short, three, long]);
    const box = (l) => row(page, l).locator('[data-f="note"]').evaluate((area) => {
      const lineHeight = parseFloat(getComputedStyle(area).lineHeight);
      return { lines: area.clientHeight / lineHeight, scrolls: area.scrollHeight > area.clientHeight + 1 };
    });
    const cases = [[short, 1, 2, false], [three, 3, 4, false], [long, 7.5, 9, true]];
    for (const [l, least, most, scrolls] of cases) {
      const shown = await box(l);
      assert.ok(shown.lines >= least && shown.lines < most, `${l.note.split('\n').length} lines: ${shown.lines}`);
      assert.equal(shown.scrolls, scrolls, `${l.note.split('\n').length} lines`);
    }
    // Typed lines show as they come.
    await row(page, short).locator('[data-f="note"]').fill(lines(5));
    const grown = await box(short);
    assert.ok(grown.lines >= 5 && !grown.scrolls, `typed: ${grown.lines}`);
    await closePage(page);
  });

  it('one printed letter is "1 Brief"', async () => {
    const one = lead({ status: 'geprueft' });
    const page = await openLeads([one]);
    await stubPrint(page);
    await row(page, one).locator('[data-sel]').check();
    await page.click('#print-many');
    assert.equal(await text(page, '#leads-status'), '1 Brief an den Drucker geschickt. Alle als „Brief verschickt“ markieren');
    await page.click('#mark-sent');
    assert.equal(await text(page, '#leads-status'), '1 Lead auf „Brief verschickt“ gesetzt, Wiedervorlage in 7 Tagen.');
    await closePage(page);
  });
});
