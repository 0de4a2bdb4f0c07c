// The update check after start-up and its dialog, on the desktop and the mobile path.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, calls, text } from './browser.js';

const OFFER = { version: '1.2.0', body: 'Neue Suche\nSchnellere Prüfung\n<b>fett</b> <img src=x>', date: '2026-03-20' };
const APK = 'https://welm.pemko.de/download/welm-1.1.0.apk';
const FAILURE = (error) => `Update fehlgeschlagen: ${error}. Lade es auf welm.pemko.de/download herunter.`;

describe('update dialog', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const isOpen = (page) => page.evaluate(() => document.querySelector('#update').open);
  const isError = (page) => page.locator('#update-status').evaluate((el) => el.classList.contains('error'));
  // Opens the page and lets the 1.5 s pass after which the update check runs.
  const started = async (options) => {
    const page = await openPage(env, { clock: true, ...options });
    await page.clock.runFor(1500);
    return page;
  };
  const offered = async (shell = {}) => {
    const page = await started({ shell: { update: { offer: OFFER }, ...shell } });
    await page.waitForFunction(() => document.querySelector('#update').open);
    return page;
  };
  const progress = (page, event) => page.evaluate((e) => window.__fake.progress(e), event);

  it('opens 1.5 s after start-up with the offer as plain text', async () => {
    const page = await openPage(env, { clock: true, shell: { update: { offer: OFFER } } });
    await page.clock.runFor(1499);
    assert.equal(await page.evaluate(() => window.__fake.checks), 0);
    assert.equal(await isOpen(page), false);
    await page.clock.runFor(1);
    await page.waitForFunction(() => document.querySelector('#update').open);
    assert.equal(await page.locator('#update').evaluate((d) => d.matches(':modal')), true);
    assert.equal(await text(page, '#update-title'), 'Welm 1.2.0 ist da');
    // Notes from the network never become markup; their line breaks show.
    assert.equal(await page.textContent('#update-notes'), OFFER.body);
    assert.equal(await page.locator('#update-notes *').count(), 0);
    assert.deepEqual((await text(page, '#update-notes')).split('\n'), ['Neue Suche', 'Schnellere Prüfung', '<b>fett</b> <img src=x>']);
    assert.equal(await text(page, '#update-go'), 'Jetzt aktualisieren');
    assert.equal(await page.locator('#update-go').isEnabled(), true);
    assert.equal(await text(page, '#update-status'), '');
    assert.equal((await calls(page, 'latest_release')).length, 0, 'the desktop asks the updater only');
    await page.click('#update-later');
    assert.equal(await isOpen(page), false);
    await closePage(page);
  });

  it('a release without notes gets the default text; Escape closes the dialog', async () => {
    const page = await started({ shell: { update: { offer: { ...OFFER, body: '' } } } });
    await page.waitForFunction(() => document.querySelector('#update').open);
    assert.equal(await text(page, '#update-notes'), 'Eine neue Version ist verfügbar.');
    await page.keyboard.press('Escape');
    assert.equal(await isOpen(page), false);
    await closePage(page);
  });

  it('shows the download in per cent, then installs and restarts once', async () => {
    const page = await offered();
    await page.click('#update-go');
    assert.equal(await page.locator('#update-go').isDisabled(), true);
    assert.equal(await page.evaluate(() => window.__fake.downloads()), 1);
    await progress(page, { event: 'Started', data: { contentLength: 1000 } });
    const shown = [];
    for (const chunkLength of [333, 333, 334]) {
      await progress(page, { event: 'Progress', data: { chunkLength } });
      shown.push(await text(page, '#update-status'));
    }
    assert.deepEqual(shown, ['Lädt … 33 %', 'Lädt … 67 %', 'Lädt … 100 %']);
    assert.equal(await isError(page), false);
    await progress(page, { event: 'Finished' });
    assert.equal(await text(page, '#update-status'), 'Wird installiert, Welm startet gleich neu …');
    assert.equal(await page.evaluate(() => window.__fake.relaunches), 0, 'no restart before the install is done');
    await page.evaluate(() => window.__fake.finishDownload());
    await page.waitForFunction(() => window.__fake.relaunches > 0);
    assert.equal(await page.evaluate(() => window.__fake.relaunches), 1);
    assert.equal(await page.locator('#update-go').isDisabled(), true);
    await closePage(page);
  });

  it('without a size shows only "Lädt …"; a half per cent rounds up', async () => {
    const cases = [
      [{}, [10, 5], ['Lädt …', 'Lädt …']],
      [{ contentLength: 200 }, [1, 1], ['Lädt … 1 %', 'Lädt … 1 %']], // 0.5 % goes up
      [{ contentLength: 100 }, [60, 60], ['Lädt … 60 %', 'Lädt … 100 %']], // more than announced
    ];
    for (const [data, chunks, expected] of cases) {
      const page = await offered();
      await page.click('#update-go');
      await progress(page, { event: 'Started', data });
      const shown = [];
      for (const chunkLength of chunks) {
        await progress(page, { event: 'Progress', data: { chunkLength } });
        shown.push(await text(page, '#update-status'));
      }
      assert.deepEqual(shown, expected, JSON.stringify(data));
      await closePage(page);
    }
  });

  it('a failed download or restart shows the failure and lets the user try again', async () => {
    let page = await offered();
    await page.click('#update-go');
    await progress(page, { event: 'Started', data: { contentLength: 10 } });
    await page.evaluate(() => window.__fake.failDownload('Signatur ungültig'));
    await page.waitForFunction(() => !document.querySelector('#update-go').disabled);
    assert.equal(await text(page, '#update-status'), FAILURE('Signatur ungültig'));
    assert.equal(await isError(page), true);
    assert.equal(await page.evaluate(() => window.__fake.relaunches), 0);
    await page.click('#update-go');
    assert.equal(await page.evaluate(() => window.__fake.downloads()), 2);
    await closePage(page);

    page = await offered({ relaunch: { reject: 'Neustart nicht möglich' } });
    await page.click('#update-go');
    await page.evaluate(() => window.__fake.finishDownload());
    await page.waitForFunction(() => !document.querySelector('#update-go').disabled);
    assert.equal(await text(page, '#update-status'), FAILURE('Neustart nicht möglich'));
    assert.equal(await page.evaluate(() => window.__fake.relaunches), 1);
    await closePage(page);
  });

  it('shows nothing when the updater finds nothing, fails or is absent', async () => {
    const cases = [
      ['nothing newer', {}],
      ['check rejects', { update: { reject: 'Update-Server nicht erreichbar' } }],
      ['no updater', { update: { absent: true } }],
    ];
    for (const [name, shell] of cases) {
      const page = await started({ shell });
      if (!shell.update?.absent) await page.waitForFunction(() => window.__fake.checks > 0);
      assert.equal(await isOpen(page), false, name);
      assert.equal((await calls(page, 'latest_release')).length, 0, name);
      await closePage(page);
    }
  });

  it('on android offers the newer package from the version file', async () => {
    const release = { android: { url: APK }, notes: 'Zeile eins\nZeile zwei', version: '1.1.0' };
    const page = await started({ answers: { platform: { value: 'android' }, latest_release: { value: release } } });
    await page.waitForFunction(() => document.querySelector('#update').open);
    assert.equal(await page.evaluate(() => window.__fake.checks), 0, 'the updater is a desktop thing');
    assert.equal(await text(page, '#update-title'), 'Welm 1.1.0 ist da');
    assert.equal(await text(page, '#update-notes'), 'Zeile eins\nZeile zwei');
    assert.equal(await text(page, '#update-go'), 'Neue APK herunterladen');
    await page.click('#update-go');
    await page.waitForFunction(() => window.__fake.opened.length > 0);
    assert.deepEqual(await page.evaluate(() => window.__fake.opened), [APK]);
    assert.equal(await page.locator('#update-go').isDisabled(), true);
    assert.equal(await isOpen(page), true, 'stays open until closed');
    assert.equal(await page.evaluate(() => window.__fake.relaunches), 0);
    await closePage(page);
  });

  it('on android and ios shows nothing unless a newer version with a web download exists', async () => {
    const release = (fields) => ({ value: { android: { url: APK }, notes: '', version: '1.1.0', ...fields } });
    const cases = [
      ['same version', 'android', release({ version: '1.0.0' }), {}, false],
      ['pre-release', 'android', release({ version: '1.0.1-beta' }), {}, false],
      ['no version', 'android', release({ version: '' }), {}, false],
      ['no package', 'ios', release({ android: {} }), {}, false],
      ['package not on the web', 'android', release({ android: { url: 'file:///sdcard/welm.apk' } }), {}, false],
      ['a list', 'android', { value: ['1.1.0'] }, {}, false],
      ['rejected', 'android', { reject: 'Ungültige Versionsdatei' }, {}, false],
      ['ios is the same path', 'ios', release({}), {}, true],
      ['unknown running version counts as 0.0.0', 'android', release({ version: '0.0.1' }), { version: { reject: 'nicht erlaubt' } }, true],
    ];
    for (const [name, platform, answer, shell, shown] of cases) {
      const page = await started({ answers: { platform: { value: platform }, latest_release: answer }, shell });
      await page.waitForFunction(() => window.__fake.count('latest_release') > 0);
      if (shown) await page.waitForFunction(() => document.querySelector('#update').open);
      assert.equal(await isOpen(page), shown, name);
      await closePage(page);
    }
  });
});
