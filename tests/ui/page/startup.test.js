// Start-up, navigation, saving and escaping of the page.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, nextTurn, calls, text, DATA_PATH } from './browser.js';
import { lead, byId } from './fixtures.js';

describe('page start-up', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  it('first start without a data file shows the search view with the defaults', async () => {
    const page = await openPage(env);
    assert.equal(await page.locator('#view-search').isVisible(), true);
    assert.equal(await page.locator('#view-today').isVisible(), false);
    assert.equal(await page.getAttribute('[data-view="search"]', 'aria-current'), 'page');
    assert.equal(await page.getAttribute('[data-view="today"]', 'aria-current'), null);
    assert.equal(await page.inputValue('#place'), '');
    assert.equal(await text(page, '#lead-count'), '0');
    assert.equal(await page.locator('#due-count').isHidden(), true);
    assert.equal(await page.locator('#recent').isHidden(), true);
    const form = await page.evaluate(() => Object.fromEntries(
      ['s-price', 's-care', 's-goal', 's-web', 's-home', 's-name'].map((id) => [id, document.getElementById(id).value])));
    assert.deepEqual(form, { 's-price': '800', 's-care': '29', 's-goal': '6', 's-web': 'welm.pemko.de/betriebe', 's-home': '', 's-name': '' });
    assert.equal(await page.textContent('#data-path'), DATA_PATH);
    assert.equal(await page.getAttribute('html', 'data-platform'), 'linux');
    assert.deepEqual((await page.evaluate(() => window.__fake.calls)).map((c) => c.name), ['load_state', 'data_file', 'platform']);
    await closePage(page);
  });

  it('the window shows the first view only once it is drawn in the page’s own faces', async () => {
    const stored = { leads: byId([lead({ status: 'neu' })]) };
    const page = await openPage(env, { answers: { load_state: { hold: true } }, waitForStart: false });
    await page.waitForFunction(() => window.__fake.held('load_state') === 1);
    // The data path is asked for at once, without waiting for the document: one round trip less.
    await page.waitForFunction(() => window.__fake.count('data_file') === 1);
    const shown = () => page.evaluate(() => getComputedStyle(document.querySelector('.shell')).visibility);
    assert.equal(await shown(), 'hidden', 'no empty skeleton before the data is there');
    await page.evaluate((value) => window.__fake.resolve('load_state', value), stored);
    await page.waitForFunction(() => window.__fake.count('platform') > 0);
    assert.equal(await shown(), 'visible');
    assert.equal(await page.locator('#view-today').isVisible(), true);
    assert.deepEqual(await page.evaluate(() => ['700 1em Excon', '500 1em Excon', '400 1em "Funnel Sans"']
      .map((face) => document.fonts.check(face))), [true, true, true], 'no fallback font to swap');
    assert.deepEqual((await page.evaluate(() => window.__fake.calls)).map((c) => c.name), ['load_state', 'data_file', 'platform']);
    await closePage(page);
  });

  it('asks for the document and the data path while the page module still loads, and only once', async () => {
    const stored = { leads: byId([lead({ status: 'neu' })]) };
    let release;
    const released = new Promise((resolve) => { release = resolve; });
    const page = await openPage(env, {
      answers: { load_state: { value: stored } },
      waitForStart: false,
      waitUntil: 'commit',
      beforeLoad: (p) => p.route('**/app.js', async (route) => { await released; await route.continue(); }),
    });
    await page.waitForFunction(() => window.__fake.count('data_file') === 1);
    assert.deepEqual((await page.evaluate(() => window.__fake.calls)).map((c) => c.name), ['load_state', 'data_file']);
    release();
    await page.waitForFunction(() => window.__fake.count('platform') > 0);
    assert.equal(await page.locator('#view-today').isVisible(), true);
    assert.deepEqual((await page.evaluate(() => window.__fake.calls)).map((c) => c.name), ['load_state', 'data_file', 'platform']);
    await closePage(page);
  });

  it('leads of any status open the Today view; the count leaves out "nein"', async () => {
    const stored = { leads: byId([lead({ status: 'nein' }), lead({ status: 'nein' })]) };
    const page = await openPage(env, { answers: { load_state: { value: stored } } });
    assert.equal(await page.locator('#view-today').isVisible(), true);
    assert.equal(await page.getAttribute('[data-view="today"]', 'aria-current'), 'page');
    assert.equal(await text(page, '#lead-count'), '0');
    await closePage(page);
  });

  it('takes the place from the newest history entry, else from home', async () => {
    const withHistory = {
      settings: { home: 'Brackwede' },
      searches: [{ place: 'Bielefeld-Mitte', radius: 2000, cats: ['handwerk'], at: '2026-03-01', total: 3, chances: 1 },
        { place: 'Gütersloh', radius: 5000, cats: ['gastro'], at: '2026-02-01', total: 9, chances: 4 }],
    };
    let page = await openPage(env, { answers: { load_state: { value: withHistory } } });
    assert.equal(await page.inputValue('#place'), 'Bielefeld-Mitte');
    assert.equal(await page.locator('#recent').isVisible(), true);
    assert.deepEqual(await page.locator('#recent-list button').allInnerTexts(),
      ['Bielefeld-Mitte, 2 km\n1.3.2026 · 3 Betriebe, 1 Chancen', 'Gütersloh, 5 km\n1.2.2026 · 9 Betriebe, 4 Chancen']);
    await closePage(page);
    page = await openPage(env, { answers: { load_state: { value: { settings: { home: 'Brackwede' } } } } });
    assert.equal(await page.inputValue('#place'), 'Brackwede');
    assert.equal(await page.inputValue('#s-home'), 'Brackwede');
    await closePage(page);
  });

  it('keeps the three document keys and sends one save per turn', async () => {
    const a = lead({ status: 'geprueft', follow: '2020-01-01' });
    const b = lead({ status: 'brief', follow: '2020-01-02' });
    const stored = { leads: byId([a, b]), settings: { goal: '4' }, searches: [], extra: { old: true } };
    const page = await openPage(env, { answers: { load_state: { value: stored } } });
    assert.equal((await calls(page, 'save_state')).length, 0, 'start-up itself saves nothing');
    // Two clicks in two turns: two saves, each with the whole document as it stands then.
    await page.locator(`[data-id="${a.id}"] [data-later]`).click();
    await nextTurn(page);
    await page.locator(`[data-id="${b.id}"] [data-later]`).click();
    await nextTurn(page);
    const saves = await calls(page, 'save_state');
    assert.equal(saves.length, 2);
    assert.deepEqual(Object.keys(saves[0].args.data), ['leads', 'settings', 'searches']);
    assert.equal(saves[0].args.data.settings.goal, '4');
    assert.equal(saves[0].args.data.settings.price, 800);
    assert.notEqual(saves[1].args.data.leads[b.id].follow, '2020-01-02');
    await closePage(page);
  });

  it('one handler making many changes sends exactly one save', async () => {
    const page = await openPage(env);
    await page.evaluate(() => window.__fake.answer('search', {
      value: { place: 'Bielefeld', lat: 52, lon: 8.5, businesses: Array.from({ length: 5 }, (_, i) => ({ id: `node/${i}`, name: `B${i}`, type: 'Café', address: '', city: 'Bielefeld', website: '', score: 100, reasons: ['Keine Website gefunden'], km: i })) },
    }));
    await page.fill('#place', 'Bielefeld');
    await page.click('#search-btn');
    await page.waitForFunction(() => window.__fake.count('save_state') === 1); // the history entry
    // Three "Merken" clicks inside one task: three saves asked for, one sent after all of them.
    await page.evaluate(() => {
      for (let i = 0; i < 3; i += 1) document.querySelector('#result-list [data-save]').click();
    });
    await nextTurn(page);
    let saves = await calls(page, 'save_state');
    assert.equal(saves.length, 2);
    assert.deepEqual(Object.keys(saves[1].args.data.leads).sort(), ['node/0', 'node/1', 'node/2']);
    await page.click('#save-top');
    await nextTurn(page);
    saves = await calls(page, 'save_state');
    assert.equal(saves.length, 3);
    assert.equal(Object.keys(saves[2].args.data.leads).length, 5);
    assert.equal(await text(page, '#lead-count'), '5');
    await closePage(page);
  });

  it('a failed load is shown and holds back every save', async () => {
    const page = await openPage(env, { answers: { load_state: { reject: 'Bridge weg' } } });
    assert.equal(await text(page, '#leads-status'), 'Daten konnten nicht geladen werden: Bridge weg');
    assert.equal(await page.locator('#leads-status').getAttribute('class'), 'status error');
    assert.equal(await page.locator('#view-search').isVisible(), true);
    await page.evaluate(() => window.__fake.answer('search', {
      value: { place: 'Bielefeld', lat: 52, lon: 8.5, businesses: [{ id: 'node/7', name: 'Sonne', type: 'Café', address: '', city: '', website: '', score: 100, reasons: [], km: 1 }] },
    }));
    await page.fill('#place', 'Bielefeld');
    await page.click('#search-btn');
    await page.locator('[data-rid="node/7"] [data-save]').click();
    await nextTurn(page);
    assert.equal(await text(page, '[data-rid="node/7"] [data-open]'), 'Neu');
    assert.equal(await text(page, '#lead-count'), '1');
    assert.equal((await calls(page, 'save_state')).length, 0, 'the stored file is never overwritten');
    await closePage(page);
  });

  it('a failed save shows its error in the Leads status line', async () => {
    const a = lead({ status: 'geprueft', follow: '2020-01-01' });
    const page = await openPage(env, {
      answers: { load_state: { value: { leads: byId([a]) } }, save_state: { reject: 'Keine Berechtigung (os error 13)' } },
    });
    await page.locator(`[data-id="${a.id}"] [data-later]`).click();
    await page.waitForFunction(() => document.querySelector('#leads-status').textContent !== '');
    assert.equal(await page.textContent('#leads-status'), 'Speichern fehlgeschlagen: Keine Berechtigung (os error 13)');
    assert.match(await page.getAttribute('#leads-status', 'class'), /\berror\b/);
    await closePage(page);
  });

  it('the data path and the platform fall back to empty text', async () => {
    const page = await openPage(env, { answers: { data_file: { reject: 'x' }, platform: { reject: 'y' } } });
    assert.equal(await page.textContent('#data-path'), '');
    assert.equal(await page.getAttribute('html', 'data-platform'), '');
    assert.equal(await text(page, '#leads-status'), '');
    await closePage(page);
  });

  it('navigation switches views; links leave through the opener', async () => {
    const page = await openPage(env);
    for (const view of ['leads', 'settings', 'today', 'search']) {
      await page.click(`.side nav [data-view="${view}"]`);
      const visible = await page.evaluate(() => [...document.querySelectorAll('.view')].filter((v) => !v.hidden).map((v) => v.id));
      assert.deepEqual(visible, [`view-${view}`]);
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[aria-current]')].map((b) => b.dataset.view)), [view]);
    }
    await page.setViewportSize({ width: 1000, height: 800 });
    await page.click('.credit a');
    await nextTurn(page);
    assert.deepEqual(await page.evaluate(() => window.__fake.opened), ['https://www.openstreetmap.org/copyright']);
    assert.match(page.url(), /\/index\.html$/);
    assert.equal(await page.locator('#view-search').isVisible(), true);
    const linksWithoutExt = await page.evaluate(() => document.querySelectorAll('a:not([data-ext])').length);
    assert.equal(linksWithoutExt, 0);
    await closePage(page);
  });

  it('shows values from the data file as text, never as markup', async () => {
    const evil = lead({
      name: '<img src=x id=pwn1>"\'&',
      type: '<b id=pwn2>Typ</b>',
      address: '" onmouseover="x',
      website: 'https://x.de/"><img id=pwn3 src=x>',
      reasons: ['<script id=pwn4>1</script>'],
      note: '<i id=pwn5>n</i>',
      status: 'geprueft',
      follow: '2020-01-01',
      score: '<u id=pwn6>9</u>',
    });
    const page = await openPage(env, { answers: { load_state: { value: { leads: { [evil.id]: evil }, searches: [{ place: '<em id=pwn7>', radius: 1000, cats: [], at: '2026-01-01', total: '<s id=pwn8>', chances: 0 }] } } } });
    const row = page.locator(`[data-id="${evil.id}"]`);
    assert.equal(await row.locator('h3').textContent(), evil.name);
    assert.match(await row.locator('.meta').first().textContent(), /<b id=pwn2>Typ<\/b> · " onmouseover="x/);
    assert.equal(await row.locator('.meta', { hasText: 'Notiz' }).textContent(), 'Notiz: <i id=pwn5>n</i>');
    assert.equal(await page.locator('[id^="pwn"]').count(), 0);
    await closePage(page);
  });

  it('drops broken entries of a stored document instead of failing', async () => {
    const good = lead({ status: 'neu' });
    const stored = { leads: { bad: null, worse: 'text', [good.id]: good }, settings: 'x', searches: [null, 3] };
    const page = await openPage(env, { answers: { load_state: { value: stored } } });
    assert.equal(await text(page, '#lead-count'), '1');
    assert.equal(await page.inputValue('#s-price'), '800');
    assert.equal(await page.locator('#recent').isHidden(), true);
    await closePage(page);
  });
});
