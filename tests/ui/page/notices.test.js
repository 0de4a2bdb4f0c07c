// What the user is told about the data file: files set aside at start-up, changes that are
// not being saved, and the data folder before anything was saved.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, nextTurn, calls, text, DATA_PATH } from './browser.js';
import { lead, byId } from './fixtures.js';

const ASIDE = '/home/nutzer/.local/share/de.pemko.welm/welm.json.broken-1765000000000';
const VIEWS = ['today', 'search', 'leads', 'settings'];

describe('data file notices', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const alertSeenIn = async (page, view) => {
    await page.click(`.side nav [data-view="${view}"]`);
    return page.locator('#save-alert').isVisible();
  };

  it('names the file set aside in the view the user lands on, until dismissed', async () => {
    const kept = lead({ status: 'geprueft', follow: '2020-01-01' });
    const page = await openPage(env, { answers: { load_state: { value: { leads: byId([kept]), setAside: [ASIDE] } } } });
    assert.equal(await page.locator('#view-today').isVisible(), true);
    assert.equal(await page.locator('#set-aside').isVisible(), true);
    assert.match(await text(page, '#set-aside-text'), /^Die Datendatei war nicht lesbar\. .*: \/home\/nutzer\/.*\/welm\.json\.broken-1765000000000\. /);
    // The notice is no part of the document.
    await page.locator(`[data-id="${kept.id}"] [data-later]`).click();
    await nextTurn(page);
    assert.deepEqual(Object.keys((await calls(page, 'save_state'))[0].args.data), ['leads', 'settings', 'searches']);
    await page.click('#set-aside-close');
    assert.equal(await page.locator('#set-aside').isHidden(), true);
    await closePage(page);

    // An empty document after setting aside lands on the search view, with the notice there.
    const empty = await openPage(env, { answers: { load_state: { value: { setAside: [ASIDE, `${ASIDE}1`] } } } });
    assert.equal(await empty.locator('#view-search').isVisible(), true);
    assert.equal(await empty.locator('#set-aside').isVisible(), true);
    assert.match(await text(empty, '#set-aside-text'), /^Diese Datendateien .*broken-1765000000000, .*broken-17650000000001\. /);
    await closePage(empty);

    const plain = await openPage(env, { answers: { load_state: { value: { leads: byId([lead()]) } } } });
    assert.equal(await plain.locator('#set-aside').isHidden(), true);
    await closePage(plain);
  });

  it('after a failed load every view warns that nothing is saved; settings do not claim "Gespeichert."', async () => {
    const page = await openPage(env, { answers: { load_state: { reject: 'Bridge weg' } } });
    for (const view of VIEWS) assert.equal(await alertSeenIn(page, view), true, view);
    assert.match(await text(page, '#save-alert'), /^Änderungen werden nicht gespeichert: /);
    await page.click('#settings-form button[type="submit"]');
    assert.equal(await text(page, '#settings-status'), 'Nicht gespeichert – die Daten konnten beim Start nicht geladen werden.');
    assert.match(await page.getAttribute('#settings-status', 'class'), /\berror\b/);
    assert.equal((await calls(page, 'save_state')).length, 0);
    await closePage(page);
  });

  it('a rejected save warns in every view until a save goes through', async () => {
    // The back end's text of a failed write names the failure itself: it is shown once.
    const page = await openPage(env, { answers: { save_state: { reject: 'Speichern fehlgeschlagen: No space left on device (os error 28)' } } });
    assert.equal(await page.locator('#save-alert').isHidden(), true);
    await page.click('.side nav [data-view="settings"]');
    await page.click('#settings-form button[type="submit"]');
    await page.waitForFunction(() => !document.querySelector('#save-alert').hidden);
    assert.equal(await text(page, '#save-alert'), 'Änderungen werden nicht gespeichert – Speichern fehlgeschlagen: No space left on device (os error 28)');
    for (const view of VIEWS) assert.equal(await alertSeenIn(page, view), true, view);
    assert.equal(await text(page, '#leads-status'), 'Speichern fehlgeschlagen: No space left on device (os error 28)');

    await page.evaluate(() => window.__fake.answer('save_state', { value: null }));
    await page.click('.side nav [data-view="settings"]');
    await page.click('#settings-form button[type="submit"]');
    await page.waitForFunction(() => document.querySelector('#save-alert').hidden);
    await closePage(page);
  });

  it('"Ordner öffnen" says when there is no folder yet, and shows it once saved', async () => {
    const page = await openPage(env);
    await page.click('.side nav [data-view="settings"]');
    await page.click('#open-data');
    assert.equal(await text(page, '#settings-status'), 'Den Ordner gibt es erst nach dem ersten Speichern – zum Beispiel hier mit „Speichern“.');
    assert.deepEqual(await page.evaluate(() => window.__fake.revealed), []);
    await page.click('#settings-form button[type="submit"]');
    await page.waitForFunction(() => window.__fake.count('save_state') === 1);
    await nextTurn(page);
    await page.click('#open-data');
    await nextTurn(page);
    assert.deepEqual(await page.evaluate(() => window.__fake.revealed), [DATA_PATH]);
    await closePage(page);

    // A stored document means the folder is there.
    const stored = await openPage(env, { answers: { load_state: { value: { settings: { name: 'Jana' } } } } });
    await stored.click('.side nav [data-view="settings"]');
    await stored.click('#open-data');
    await nextTurn(stored);
    assert.deepEqual(await stored.evaluate(() => window.__fake.revealed), [DATA_PATH]);
    await closePage(stored);
  });
});
