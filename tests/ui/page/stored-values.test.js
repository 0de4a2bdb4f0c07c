// Odd values of a hand-edited data file show as missing, and any lead id survives saving.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, nextTurn, text } from './browser.js';
import { lead, business, byId } from './fixtures.js';

const NOW = new Date('2026-03-28T10:00:00+01:00');

describe('odd stored values', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  it('Today: a follow-up that is no day is not due; a lead without status shows no empty label', async () => {
    const odd = lead({ name: 'Eins', status: 'brief', follow: '1' });
    const bare = lead({ name: 'Ohne Status', follow: '2026-03-16' });
    delete bare.status;
    const page = await openPage(env, { fixedTime: NOW, answers: { load_state: { value: { leads: byId([odd, bare]) } } } });
    assert.equal(await page.locator(`#due-list [data-id="${odd.id}"]`).count(), 0);
    assert.equal(await text(page, '#due-count'), '1');
    assert.match(await text(page, `#due-list [data-id="${bare.id}"] .meta`), / km · seit 12 Tagen fällig$/);
    assert.doesNotMatch(await text(page, '#due-list'), /NaN/);
    await closePage(page);
  });

  it('settings that are no text show as missing; a bad radius shows no distance', async () => {
    const stored = {
      settings: { name: { first: 'Jana' }, web: ['x'], goal: null, home: 'Brackwede' },
      searches: [{ place: 'Bielefeld', radius: 'weit', cats: [], at: '2026-03-01', total: 3, chances: 1 }],
    };
    const page = await openPage(env, { fixedTime: NOW, answers: { load_state: { value: stored } } });
    assert.deepEqual(await page.locator('#recent-list button').allInnerTexts(), ['Bielefeld\n1.3.2026 · 3 Betriebe, 1 Chancen']);
    const form = await page.evaluate(() => ['s-name', 's-web', 's-goal', 's-home'].map((id) => document.getElementById(id).value));
    assert.deepEqual(form, ['', 'welm.pemko.de/betriebe', '6', 'Brackwede']);
    await page.click('[data-view="today"]');
    assert.equal(await text(page, '#goal .goal-line'), '0 von 6 Kunden im März');
    await closePage(page);
  });

  it('a lead with the id "__proto__" is kept and saved like any other', async () => {
    const stored = lead({ status: 'geprueft', follow: '2026-03-20', name: 'Gespeichert' });
    // Sent as JSON text: only a parser gives an object an own key "__proto__".
    const json = `{"leads":{"__proto__":${JSON.stringify(stored)}}}`;
    const page = await openPage(env, { fixedTime: NOW, answers: { load_state: { hold: true } }, waitForStart: false });
    await page.waitForFunction(() => window.__fake.held('load_state') === 1);
    await page.evaluate((t) => window.__fake.resolve('load_state', JSON.parse(t)), json);
    await page.waitForFunction(() => window.__fake.count('platform') > 0);
    const savedIds = () => page.evaluate(() => Object.keys(JSON.parse(JSON.stringify(window.__fake.last('save_state').args.data.leads))));
    assert.equal(await text(page, '#lead-count'), '1');
    await page.locator('[data-id="__proto__"] [data-later]').click();
    await nextTurn(page);
    assert.deepEqual(await savedIds(), ['__proto__']);
    await closePage(page);

    // A search row with that id, kept, is a lead of its own too.
    const fresh = await openPage(env);
    const row = JSON.stringify(business({ name: 'Zweiter' })).replace(/"id":"[^"]*"/, '"id":"__proto__"');
    await fresh.evaluate((r) => window.__fake.answer('search', { value: { place: 'Bielefeld', lat: 52, lon: 8.5, businesses: [JSON.parse(r)] } }), row);
    await fresh.fill('#place', 'Bielefeld');
    await fresh.click('#search-btn');
    await fresh.locator('[data-rid="__proto__"] [data-save]').click();
    await nextTurn(fresh);
    assert.equal(await text(fresh, '[data-rid="__proto__"] [data-open]'), 'Neu');
    assert.deepEqual(await fresh.evaluate(() => Object.keys(JSON.parse(JSON.stringify(window.__fake.last('save_state').args.data.leads)))), ['__proto__']);
    await closePage(fresh);
  });
});
