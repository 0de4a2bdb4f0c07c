// The style's contract: palettes, breakpoints, [hidden], platform switches and printing.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage } from './browser.js';

describe('page layout and style', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const style = (page, selector, property) => page.evaluate(
    ([s, p]) => getComputedStyle(document.querySelector(s)).getPropertyValue(p), [selector, property]);

  it('dark and light palettes set the page background', async () => {
    for (const [scheme, background] of [['dark', 'rgb(0, 25, 25)'], ['light', 'rgb(236, 239, 239)']]) {
      const page = await openPage(env, { colorScheme: scheme });
      assert.equal(await style(page, 'body', 'background-color'), background, scheme);
      assert.equal(await style(page, ':root', 'color-scheme'), scheme);
      await closePage(page);
    }
  });

  it('the credit line shows from 900px on; the frame switches to a side column', async () => {
    const cases = [[899, false, 'block'], [900, true, 'grid'], [420, false, 'block']];
    for (const [width, credit, frame] of cases) {
      const page = await openPage(env, { viewport: { width, height: 800 } });
      assert.equal(await page.locator('.credit').isVisible(), credit, `credit at ${width}`);
      assert.equal(await style(page, '.shell', 'display'), frame, `frame at ${width}`);
      await closePage(page);
    }
  });

  it('[hidden] beats every layout rule', async () => {
    const page = await openPage(env);
    const shown = await page.evaluate(() => ['#result-bar', '#selbar', '#due-empty', '#recent', '#leads-empty', '#view-today']
      .filter((s) => { const el = document.querySelector(s); el.hidden = true; return getComputedStyle(el).display !== 'none'; }));
    assert.deepEqual(shown, []);
    await closePage(page);
  });

  it('android hides the desktop-only buttons; other platforms show them', async () => {
    for (const [platform, display] of [['android', 'none'], ['linux', 'inline-flex'], ['', 'inline-flex']]) {
      const page = await openPage(env, { answers: { platform: { value: platform } } });
      await page.click('[data-view="leads"]');
      assert.equal(await style(page, '#print-many', 'display'), display, platform);
      assert.equal(await style(page, '#open-data', 'display'), display === 'none' ? 'none' : 'inline-block', platform);
      await closePage(page);
    }
  });

  it('an empty status line keeps its height', async () => {
    const page = await openPage(env);
    const height = await page.evaluate(() => document.querySelector('#search-status').getBoundingClientRect().height);
    assert.ok(height >= 15 * 1.4 - 0.5, `height ${height}`);
    await closePage(page);
  });

  it('prints only the letters, one page each', async () => {
    const page = await openPage(env, { colorScheme: 'dark' });
    await page.evaluate(() => {
      document.querySelector('#print').innerHTML = ['Erster', 'Zweiter', 'Dritter']
        .map((t) => `<div class="page">${t} Brief\n\n    eingerückt</div>`).join('');
    });
    await page.emulateMedia({ media: 'print' });
    assert.equal(await page.locator('.shell').isVisible(), false);
    assert.equal(await page.locator('#print').isVisible(), true);
    assert.equal(await style(page, '#print .page', 'white-space'), 'pre-wrap');
    // White paper in either scheme: the window's own dark colour must not show through.
    assert.equal(await style(page, 'html', 'background-color'), 'rgb(255, 255, 255)');
    assert.equal(await style(page, '#print', 'color'), 'rgb(0, 0, 0)');
    const pdf = (await page.pdf({ format: 'A4' })).toString('latin1');
    assert.equal(pdf.match(/\/Type\s*\/Page[^s]/g).length, 3);
    await closePage(page);
  });
});
