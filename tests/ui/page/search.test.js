// The search view: form checks, live audit results, order, keeping leads, history.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, nextTurn, calls, text } from './browser.js';
import { business, lead, byId } from './fixtures.js';
import { scrollThrough } from './scrolling.js';

const FALLBACK = 'Konnte nicht geprüft werden';

describe('search view', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const answerSearch = (page, businesses, place = 'Bielefeld') => page.evaluate(
    (value) => window.__fake.answer('search', { value }),
    { place, lat: 52.02, lon: 8.53, businesses },
  );
  const search = async (page, place = 'Bielefeld') => {
    await page.fill('#place', place);
    await page.click('#search-btn');
  };
  const rowIds = (page) => page.locator('#result-list [data-rid]').evaluateAll((rows) => rows.map((r) => r.dataset.rid));
  const emit = (page, payload) => page.evaluate((p) => window.__fake.emit('audit', p), payload);
  const redrawn = (page, rid, score) => page.waitForFunction(
    ([id, s]) => document.querySelector(`[data-rid="${id}"] .score`)?.textContent === s, [rid, score]);

  it('checks the form before anything is sent', async () => {
    const page = await openPage(env);
    await page.fill('#place', '   ');
    await page.click('#search-btn');
    assert.equal(await text(page, '#search-status'), 'Bitte einen Ort eingeben.');
    assert.match(await page.getAttribute('#search-status', 'class'), /\berror\b/);
    assert.equal(await page.getAttribute('#place', 'aria-invalid'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'place');

    await page.fill('#place', 'Bielefeld');
    for (const box of await page.locator('#cats input').all()) await box.setChecked(false);
    await page.click('#search-btn');
    assert.equal(await text(page, '#search-status'), 'Mindestens eine Branche auswählen.');
    assert.equal(await page.getAttribute('#place', 'aria-invalid'), null);
    assert.equal((await calls(page, 'search')).length, 0);
    await closePage(page);
  });

  it('lists at once, merges audit events in any order, then falls back', async () => {
    const none = business({ name: 'Ohne Website', km: 0.5 });
    const siteA1 = business({ name: 'A eins', website: 'https://a.de/', score: null, reasons: [], km: 1 });
    const siteA2 = business({ name: 'A zwei', website: 'https://a.de/', score: null, reasons: [], km: 2 });
    const siteB = business({ name: 'B', website: 'https://b.de/', score: null, reasons: [], km: 0.3 });
    const social = business({ name: 'Sozial', website: 'https://instagram.com/x', score: 90, reasons: ['Nur Social-Media-Profil'], km: 3 });
    const siteC = business({ name: 'C', website: 'https://c.de/', score: null, reasons: [], km: 4 });
    // A stored lead (even one turned down) with the same website takes the audit's score.
    const stored = lead({ id: siteC.id, website: 'https://c.de/', status: 'nein', score: 10, reasons: ['alt'] });
    const page = await openPage(env, { answers: { load_state: { value: { leads: byId([stored]) } }, search: { hold: true } } });
    await page.click('[data-view="search"]');
    await page.selectOption('#radius', '5000');
    await page.locator('#cats input[value="handel"]').check();
    await search(page);
    assert.equal(await page.locator('#search-btn').isDisabled(), true);
    assert.equal(await text(page, '#search-status'), 'Betriebe werden geladen … (bis zu 30 Sekunden)');
    assert.deepEqual((await calls(page, 'search'))[0].args,
      { place: 'Bielefeld', radius: 5000, cats: ['handwerk', 'gastro', 'beauty', 'gesundheit', 'handel', 'dienst'] });
    await page.evaluate((value) => window.__fake.resolve('search', value),
      { place: 'Bielefeld', lat: 52, lon: 8.5, businesses: [none, siteA1, siteA2, siteB, social, siteC] });
    await page.waitForFunction(() => !document.querySelector('#search-btn').disabled);

    assert.equal(await text(page, '#search-status'), '');
    assert.deepEqual((await calls(page, 'audit_sites')).map((c) => c.args), [{ urls: ['https://a.de/', 'https://b.de/', 'https://c.de/'] }]);
    assert.equal(await page.locator('#result-bar').isVisible(), true);
    assert.equal(await page.locator('#results-empty').isHidden(), true);
    assert.equal(await text(page, '#summary'), '6 Betriebe · 2 Chancen · Websites geprüft: 0 von 3');
    // Unscored rows sort as 60; the turned-down lead's row stays hidden.
    assert.deepEqual(await rowIds(page), [none.id, social.id, siteB.id, siteA1.id, siteA2.id]);
    assert.equal(await text(page, `[data-rid="${siteB.id}"] .score`), 'prüft');

    // Keep B and A1 before their events arrive.
    await page.locator(`[data-rid="${siteB.id}"] [data-save]`).click();
    await page.locator(`[data-rid="${siteA1.id}"] [data-save]`).click();

    await emit(page, { url: 'https://c.de/', score: 35, reasons: ['Kein HTTPS'] });
    await emit(page, { url: 'https://a.de/', score: 85, reasons: ['Nicht mobilfreundlich', 'Veraltet'] });
    await redrawn(page, siteA2.id, '85');
    assert.equal(await text(page, `[data-rid="${siteA1.id}"] .score`), '85');
    assert.deepEqual(await page.locator(`[data-rid="${siteA2.id}"] .reasons li`).allInnerTexts(), ['Nicht mobilfreundlich', 'Veraltet']);
    assert.equal(await text(page, '#summary'), '6 Betriebe · 4 Chancen · Websites geprüft: 2 von 3');
    // Every event counts, also one for a website no row has (an earlier run's).
    await emit(page, { url: 'https://unbekannt.de/', score: 99, reasons: [] });
    await page.waitForFunction(() => !document.querySelector('#summary').textContent.includes('geprüft'));
    assert.equal(await text(page, '#summary'), '6 Betriebe · 4 Chancen');
    assert.equal((await calls(page, 'save_state')).length, 2, 'one save per "Merken", none for events');

    await page.evaluate(() => window.__fake.resolve('audit_sites', 3));
    await page.waitForFunction(() => window.__fake.count('save_state') === 3);
    assert.equal(await text(page, `[data-rid="${siteB.id}"] .score`), '50');
    assert.deepEqual(await page.locator(`[data-rid="${siteB.id}"] .reasons li`).allInnerTexts(), [FALLBACK]);
    assert.equal(await text(page, '#summary'), '6 Betriebe · 5 Chancen');
    assert.deepEqual(await rowIds(page), [none.id, social.id, siteA1.id, siteA2.id, siteB.id]);

    const data = (await calls(page, 'save_state'))[2].args.data;
    const { at, ...entry } = data.searches[0];
    assert.equal(data.searches.length, 1);
    assert.deepEqual(entry, { place: 'Bielefeld', radius: 5000, cats: ['handwerk', 'gastro', 'beauty', 'gesundheit', 'handel', 'dienst'], total: 6, chances: 5 });
    assert.match(at, /^\d{4}-\d{2}-\d{2}$/);
    assert.deepEqual([data.leads[siteA1.id].score, data.leads[siteA1.id].reasons], [85, ['Nicht mobilfreundlich', 'Veraltet']]);
    assert.deepEqual([data.leads[siteB.id].score, data.leads[siteB.id].status], [null, 'neu'], 'the fallback is for rows only');
    assert.deepEqual([data.leads[siteC.id].score, data.leads[siteC.id].reasons, data.leads[siteC.id].status], [35, ['Kein HTTPS'], 'nein']);
    assert.equal(data.leads[siteC.id].updated, stored.updated);

    for (const min of ['0', '80']) {
      await page.selectOption('#min-score', min);
      assert.equal(await page.locator(`[data-rid="${siteC.id}"]`).count(), 0, `turned-down lead hidden at ${min}`);
    }
    assert.equal(await page.locator('#recent').isVisible(), true);
    await closePage(page);
  });

  it('after a search the results come into view, below the top bar in one column', async () => {
    const rows = Array.from({ length: 12 }, () => business({ score: null, website: 'https://x.de/' }));
    for (const [width, scrolled] of [[420, true], [1320, false]]) {
      const page = await openPage(env, { viewport: { width, height: 800 } });
      await answerSearch(page, rows);
      await search(page);
      await page.waitForFunction(() => window.__fake.count('audit_sites') === 1);
      const [top, bar] = await page.evaluate(() => [document.querySelector('.results').getBoundingClientRect().top,
        document.querySelector('.side').getBoundingClientRect().bottom]);
      if (scrolled) {
        assert.ok(top >= bar && top < bar + 40, `results at ${top}, top bar ends at ${bar} (${width}px)`);
      } else {
        assert.equal(await page.evaluate(() => document.querySelector('.shell').scrollTop), 0, 'beside the form nothing moves');
      }
      await closePage(page);
    }
  });

  it('orders by score with unscored rows as 60, then distance, and filters by minimum', async () => {
    const rows = [
      business({ name: 's59', score: 59, km: 0.1 }),
      business({ name: 's60far', score: 60, km: 2 }),
      business({ name: 'open', score: null, website: 'https://x.de/', km: 1.5 }),
      business({ name: 's60near', score: 60, km: 1 }),
      business({ name: 's61', score: 61, km: 9 }),
      business({ name: 's85', score: 85, km: 5 }),
      business({ name: 's40', score: 40, km: 0 }),
      business({ name: 's60same', score: 60, km: 1 }),
    ];
    const page = await openPage(env);
    await answerSearch(page, rows);
    await search(page);
    await page.waitForFunction(() => window.__fake.count('audit_sites') === 1);
    const names = () => page.locator('#result-list h3').allInnerTexts();
    assert.deepEqual(await names(), ['s85', 's61', 's60near', 's60same', 'open', 's60far', 's59']);
    await page.selectOption('#min-score', '80');
    assert.deepEqual(await names(), ['s85', 'open']);
    await page.selectOption('#min-score', '0');
    assert.deepEqual(await names(), ['s85', 's61', 's60near', 's60same', 'open', 's60far', 's59', 's40']);
    assert.equal(await text(page, '#summary'), '8 Betriebe · 6 Chancen · Websites geprüft: 0 von 1');
    assert.equal(await text(page, `[data-rid="${rows[6].id}"] .meta`), `Tischlerei · ${rows[6].address} · 0 km`);
    await closePage(page);
  });

  it('draws score badges by band and distances in German', async () => {
    const rows = [[100, 3.46], [80, 12], [79, 0], [50, null], [49, 0.04], [0, 7], [null, 1]]
      .map(([score, km]) => business({ name: `s${score}`, score, km, website: score === null ? 'https://x.de/' : '' }));
    const page = await openPage(env);
    await answerSearch(page, rows);
    await search(page);
    await page.waitForFunction(() => window.__fake.count('audit_sites') === 1);
    await page.selectOption('#min-score', '0');
    const badges = await page.locator('#result-list [data-rid]').evaluateAll((items) => items.map((li) => {
      const badge = li.querySelector('.score');
      return [li.querySelector('h3').textContent, badge.className, badge.title, badge.textContent, li.querySelector('.meta').textContent.split(' · ').at(-1)];
    }));
    const address = (i) => rows[i].address;
    assert.deepEqual(badges, [
      ['s100', 'score high', 'Chance: 100 von 100', '100', '3,5 km'],
      ['s80', 'score high', 'Chance: 80 von 100', '80', '12 km'],
      ['s79', 'score mid', 'Chance: 79 von 100', '79', '0 km'],
      ['snull', 'score wait', 'Website wird geprüft', 'prüft', '1 km'],
      ['s50', 'score mid', 'Chance: 50 von 100', '50', address(3)],
      ['s49', 'score', 'Chance: 49 von 100', '49', '0 km'],
      ['s0', 'score', 'Chance: 0 von 100', '0', '7 km'],
    ]);
    await closePage(page);
  });

  it('keeps the top twenty, then the rest, then nothing', async () => {
    const rows = Array.from({ length: 25 }, (_, i) => business({ name: `T${i}`, score: 80 + (i % 16), km: i }));
    rows.push(business({ name: 'low', score: 79 }));
    const page = await openPage(env);
    await answerSearch(page, rows);
    await search(page);
    await page.waitForFunction(() => window.__fake.count('save_state') === 1);
    assert.equal(await text(page, '#save-top'), 'Top 20 merken');
    await page.click('#save-top');
    await nextTurn(page);
    let saves = await calls(page, 'save_state');
    assert.equal(saves.length, 2);
    const kept = Object.values(saves[1].args.data.leads);
    const best = [...rows].filter((r) => r.score >= 80).sort((a, b) => b.score - a.score || a.km - b.km).slice(0, 20);
    assert.deepEqual(kept.map((l) => l.id).sort(), best.map((r) => r.id).sort());
    const one = saves[1].args.data.leads[best[0].id];
    assert.deepEqual([one.status, one.note, one.follow, one.price, one.care, one.wonAt, one.place, one.score],
      ['neu', '', '', '', '', '', 'Bielefeld', best[0].score]);
    assert.equal(one.created, one.updated);
    assert.equal(await text(page, `[data-rid="${best[0].id}"] [data-open]`), 'Neu');
    assert.equal(await text(page, '#save-top'), 'Top 5 merken');
    await page.click('#save-top');
    await nextTurn(page);
    saves = await calls(page, 'save_state');
    assert.equal(Object.keys(saves[2].args.data.leads).length, 25);
    assert.equal(await text(page, '#save-top'), 'Alle großen Chancen gemerkt');
    assert.equal(await page.locator('#save-top').isDisabled(), true);
    assert.equal(await text(page, '#lead-count'), '25');
    await closePage(page);
  });

  it('a kept row opens the lead list with its name as the query', async () => {
    const row = business({ name: 'Bäckerei „Sonne“' });
    const page = await openPage(env);
    await answerSearch(page, [row]);
    await search(page);
    await page.locator(`[data-rid="${row.id}"] [data-save]`).click();
    await page.locator(`[data-rid="${row.id}"] [data-open]`).click();
    assert.equal(await page.locator('#view-leads').isVisible(), true);
    assert.equal(await page.inputValue('#lead-q'), 'Bäckerei „Sonne“');
    const links = await page.locator(`#view-search [data-rid="${row.id}"] a[data-ext]`).evaluateAll((as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
    assert.deepEqual(links, [
      ['Google prüfen', 'https://www.google.com/search?q=B%C3%A4ckerei%20%E2%80%9ESonne%E2%80%9C%20Bielefeld'],
      ['Maps', `https://www.google.com/maps/search/?api=1&query=B%C3%A4ckerei%20%E2%80%9ESonne%E2%80%9C%20${encodeURIComponent(row.address)}`],
    ]);
    await closePage(page);
  });

  it('lists at most 300 rows and counts the rest; only those on screen are drawn', async () => {
    const rows = Array.from({ length: 301 }, (_, i) => business({ score: 70, km: i }));
    const page = await openPage(env);
    await answerSearch(page, rows);
    await search(page);
    await page.waitForFunction(() => window.__fake.count('save_state') === 1);
    assert.ok(await page.locator('#result-list [data-rid]').count() < 50, 'a screenful, not the whole list');
    const note = '… und 1 weitere. Oben „Große Chancen“ wählen oder den Umkreis verkleinern.';
    await scrollThrough(page, '#result-list', 'data-rid', [...rows.slice(0, 300).map((r) => r.id), note]);
    assert.equal(await text(page, '#result-list li.note'), note);
    await page.selectOption('#min-score', '80');
    assert.equal(await text(page, '#result-list'), 'Keine Treffer mit dieser Chance. Wähle oben „Alle Betriebe“ oder vergrößere den Umkreis.');
    await closePage(page);
  });

  it('an empty answer records a history entry without an audit', async () => {
    const page = await openPage(env);
    await answerSearch(page, []);
    await search(page, 'Nirgendwo');
    await page.waitForFunction(() => window.__fake.count('save_state') === 1);
    assert.equal(await text(page, '#search-status'), 'Keine Betriebe gefunden. Größeren Umkreis oder mehr Branchen wählen.');
    assert.doesNotMatch(await page.getAttribute('#search-status', 'class'), /error/);
    assert.equal(await page.locator('#result-bar').isHidden(), true);
    assert.equal(await page.locator('#results-empty').isVisible(), true);
    assert.equal((await calls(page, 'audit_sites')).length, 0);
    const entry = (await calls(page, 'save_state'))[0].args.data.searches[0];
    assert.deepEqual([entry.place, entry.radius, entry.total, entry.chances], ['Nirgendwo', 2000, 0, 0]);
    await closePage(page);
  });

  it('a failing search keeps the previous rows and shows the error unchanged', async () => {
    const row = business({ name: 'Bleibt' });
    const page = await openPage(env);
    await answerSearch(page, [row]);
    await search(page);
    await page.waitForFunction(() => window.__fake.count('save_state') === 1);
    await page.evaluate(() => window.__fake.answer('search', { reject: 'Der Ort „Xy“ wurde nicht gefunden.' }));
    await search(page, 'Xy');
    await page.waitForFunction(() => document.querySelector('#search-status').textContent !== 'Betriebe werden geladen … (bis zu 30 Sekunden)');
    assert.equal(await text(page, '#search-status'), 'Der Ort „Xy“ wurde nicht gefunden.');
    assert.match(await page.getAttribute('#search-status', 'class'), /\berror\b/);
    assert.equal(await page.locator('#search-btn').isEnabled(), true);
    assert.deepEqual(await page.locator('#result-list h3').allInnerTexts(), ['Bleibt']);
    assert.equal(await page.locator('#recent-list button').count(), 1);
    assert.equal((await calls(page, 'save_state')).length, 1);
    await closePage(page);
  });

  it('a rejected audit run falls back silently', async () => {
    const row = business({ website: 'https://weg.de/', score: null, reasons: [] });
    const plain = business({ website: '', score: 100 });
    const page = await openPage(env, { answers: { audit_sites: { reject: 'kaputt' } } });
    await answerSearch(page, [row, plain]);
    await search(page);
    await page.waitForFunction(() => window.__fake.count('save_state') === 1);
    assert.equal(await text(page, `[data-rid="${row.id}"] .score`), '50');
    assert.equal(await text(page, '#search-status'), '');
    // Malformed events touch no row; a late real one still replaces the fallback.
    await emit(page, { url: '', score: 1, reasons: [] });
    await emit(page, { score: 2, reasons: [] });
    await emit(page, null);
    await emit(page, { url: 'https://weg.de/', score: 72, reasons: ['Langsam'] });
    await redrawn(page, row.id, '72');
    assert.equal(await text(page, `[data-rid="${plain.id}"] .score`), '100');
    await closePage(page);
  });

  it('keeps eight distinct searches, newest first, and reruns one', async () => {
    const page = await openPage(env);
    await answerSearch(page, []);
    const places = ['A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'];
    for (const [i, place] of places.entries()) {
      await search(page, place);
      await page.waitForFunction((n) => window.__fake.count('save_state') === n, i + 1);
    }
    const history = async () => (await page.evaluate(() => window.__fake.last('save_state'))).args.data.searches;
    assert.deepEqual((await history()).map((s) => s.place), ['I', 'H', 'G', 'F', 'E', 'D', 'C', 'B']);

    // Same place and radius with other trades: replaces and moves to the front.
    await page.locator('#cats input[value="gastro"]').uncheck();
    await search(page, 'D');
    await page.waitForFunction(() => window.__fake.count('save_state') === 10);
    let entries = await history();
    assert.deepEqual(entries.map((s) => s.place), ['D', 'I', 'H', 'G', 'F', 'E', 'C', 'B']);
    assert.deepEqual(entries[0].cats, ['handwerk', 'beauty', 'gesundheit', 'dienst']);

    // Other radius or other letter case: a new entry.
    await page.selectOption('#radius', '10000');
    await search(page, 'D');
    await page.waitForFunction(() => window.__fake.count('save_state') === 11);
    await page.selectOption('#radius', '2000');
    await search(page, 'd');
    await page.waitForFunction(() => window.__fake.count('save_state') === 12);
    entries = await history();
    assert.deepEqual(entries.map((s) => [s.place, s.radius]),
      [['d', 2000], ['D', 10000], ['D', 2000], ['I', 2000], ['H', 2000], ['G', 2000], ['F', 2000], ['E', 2000]]);
    assert.equal(await page.locator('#recent-list button').count(), 8);
    assert.match(await text(page, '#recent-list li:nth-child(2) button'), /^D, 10 km\n\d{1,2}\.\d{1,2}\.\d{4} · 0 Betriebe, 0 Chancen$/);

    // Rerun: the entry's input goes back into the form and is searched again.
    await page.fill('#place', 'anders');
    await page.click('#recent-list li:nth-child(3) button');
    await page.waitForFunction(() => window.__fake.count('search') === 13);
    assert.deepEqual((await page.evaluate(() => window.__fake.last('search'))).args,
      { place: 'D', radius: 2000, cats: ['handwerk', 'beauty', 'gesundheit', 'dienst'] });
    assert.equal(await page.inputValue('#place'), 'D');
    await closePage(page);
  });
});
