// Live audit results: the progress moves while events stream in, and only changed rows are redrawn.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, text } from './browser.js';
import { business } from './fixtures.js';

describe('live audit progress', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  // A search on a paused clock whose rows all wait for their audit, one website each.
  const searchOf = async (rows) => {
    const page = await openPage(env, { clock: true });
    await page.evaluate((value) => window.__fake.answer('search', { value }), { place: 'Bielefeld', lat: 52, lon: 8.5, businesses: rows });
    await page.click('[data-view="search"]');
    await page.fill('#place', 'Bielefeld');
    await page.click('#search-btn');
    await page.waitForFunction(() => window.__fake.count('audit_sites') === 1);
    return page;
  };
  const unaudited = (n) => Array.from({ length: n }, (_, i) => business({ website: `https://s${i}.de/`, score: null, reasons: [], km: i + 1 }));
  const emit = (page, payload) => page.evaluate((p) => window.__fake.emit('audit', p), payload);
  const progress = async (page) => Number((await text(page, '#summary')).match(/geprüft: (\d+) von/)[1]);
  const rowIds = (page) => page.locator('#result-list > [data-rid]').evaluateAll((rows) => rows.map((r) => r.dataset.rid));
  // Tags every drawn row, so a test sees which elements a redraw replaced.
  const tagRows = (page) => page.evaluate(() => { for (const li of document.querySelectorAll('#result-list > li')) li.dataset.tag = '1'; });
  const untagged = (page) => page.locator('#result-list > [data-rid]:not([data-tag])').evaluateAll((rows) => rows.map((r) => r.dataset.rid));
  // The order a full drawing gives, for comparison with the patched list.
  const fullyRedrawnIds = async (page) => {
    await page.evaluate(() => document.querySelector('#min-score').dispatchEvent(new Event('change')));
    return rowIds(page);
  };
  // Both drawings show the rows in one order; where the drawn range ends depends on measured heights.
  const assertSameOrder = (patched, full) => {
    const n = Math.min(patched.length, full.length);
    assert.ok(n > 8, `${n} rows in common`);
    assert.deepEqual(patched.slice(0, n), full.slice(0, n));
  };

  it('shows the progress at least every 150 ms under a steady stream of events', async () => {
    const rows = unaudited(40);
    const page = await searchOf(rows);
    assert.equal(await progress(page), 0);
    // One event every 50 ms for two seconds: the count may lag by at most 150 ms of events.
    for (let i = 0; i < 40; i += 1) {
      await emit(page, { url: rows[i].website, score: 10 + i, reasons: ['Nicht fürs Handy gebaut'] });
      await page.clock.runFor(50);
      assert.ok(await progress(page) >= i + 1 - 3, `after event ${i + 1} the page shows ${await progress(page)}`);
    }
    await closePage(page);
  });

  it('redraws only the rows an event changed, moved or brought into the drawn ones', async () => {
    // 302 rows: of the first 300 only those on screen are drawn, the two farthest are only counted.
    const rows = unaudited(302);
    const page = await searchOf(rows);
    await page.selectOption('#min-score', '0');
    const drawn = await page.locator('#result-list > [data-rid]').count();
    assert.ok(drawn > 8 && drawn < 300, `${drawn} rows drawn`);
    await tagRows(page);

    // A score within the drawn rows moves one row; a high score brings the farthest row to the top.
    await emit(page, { url: rows[5].website, score: 70, reasons: ['Lädt langsam (5,2 s)'] });
    await emit(page, { url: rows[301].website, score: 95, reasons: ['Keine Website gefunden'] });
    await page.clock.runFor(150);
    assert.equal(await progress(page), 2);
    assert.deepEqual((await untagged(page)).sort(), [rows[5].id, rows[301].id].sort());
    assert.equal(await text(page, `[data-rid="${rows[301].id}"] .score`), '95');
    assert.equal(await text(page, `[data-rid="${rows[5].id}"] .score`), '70');
    const patched = await rowIds(page);
    assert.deepEqual(patched.slice(0, 2), [rows[301].id, rows[5].id]);
    assertSameOrder(patched, await fullyRedrawnIds(page));

    // A row that falls out of the drawn ones leaves, the next one comes in; a row that stays
    // beyond them redraws nothing.
    await tagRows(page);
    await emit(page, { url: rows[7].website, score: 5, reasons: [] });
    await page.clock.runFor(150);
    assert.equal(await page.locator(`[data-rid="${rows[7].id}"]`).count(), 0);
    const after = await rowIds(page);
    assert.deepEqual(await untagged(page), [after[after.length - 1]]);
    assertSameOrder(await rowIds(page), await fullyRedrawnIds(page));
    await tagRows(page);
    await emit(page, { url: rows[300].website, score: 5, reasons: [] });
    await page.clock.runFor(150);
    assert.equal(await progress(page), 4);
    assert.deepEqual(await untagged(page), []);
    await closePage(page);
  });
});
