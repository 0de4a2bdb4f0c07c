// Where the focus goes when the control that had it is drawn anew, locked or closed, driven with keys
// (Saturday, 28 March 2026, Europe/Berlin): never to the page, always to a control the user can see.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, openLeadList, closePage } from './browser.js';
import { business, lead, byId } from './fixtures.js';

const NOW = new Date('2026-03-28T10:00:00+01:00');

// The focused element as "row control": the row's id (when in a row), then `h1 {text}`, `#id`, or the
// tag with its data attributes; "body" when nothing has it. `inSight`: within the window.
// Given `want`, null unless the focus is there (a condition to wait for).
function describeFocus(want = null) {
  const el = document.activeElement;
  if (!el || el === document.body) return want === null ? { at: 'body', inSight: false } : null;
  const data = el.getAttributeNames().filter((n) => n.startsWith('data-'))
    .map((n) => (el.getAttribute(n) ? `[${n}=${el.getAttribute(n)}]` : `[${n}]`)).join('');
  let name = `${el.localName}${data}`;
  if (el.localName === 'h1') name = `h1 ${el.textContent}`;
  else if (el.id) name = `#${el.id}`;
  const row = el.closest('[data-id], [data-rid]');
  const box = el.getBoundingClientRect();
  const at = row ? `${row.dataset.id ?? row.dataset.rid} ${name}` : name;
  if (want !== null && at !== want) return null;
  // A control scrolled flush with the window's edge may stand out by a fraction of a pixel.
  return { at, inSight: box.height > 0 && box.top > -1 && box.bottom < window.innerHeight + 1 };
}

// Waits a little for the focus to settle there (a dialog closes in a task of its own), then compares.
const assertFocus = async (page, expected, what) => {
  await page.waitForFunction(describeFocus, expected, { timeout: 2000 }).catch(() => {});
  assert.deepEqual(await page.evaluate(describeFocus), { at: expected, inSight: true }, what);
};

describe('the focus never falls to the page', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const press = async (page, selector, keys) => {
    await page.focus(selector);
    for (const key of keys) await page.keyboard.press(key);
  };

  it('a lead\'s status left with Tab after a change: the focus is on the control Tab went to, in the row drawn anew', async () => {
    // Both "brief", A due before B; a status chosen with the arrow keys is applied as the selection is left.
    const a = lead({ id: 'a', status: 'brief', follow: '2026-04-02' });
    const b = lead({ id: 'b', status: 'brief', follow: '2026-04-03' });
    const cases = [
      { what: 'the row stays listed', filter: 'aktiv', on: 'a', keys: ['ArrowDown', 'Tab'], to: 'a input[data-f=follow]' },
      { what: 'back to the tick box', filter: 'aktiv', on: 'a', keys: ['ArrowDown', 'Shift+Tab'], to: 'a input[data-sel]' },
      { what: 'the row leaves the filter', filter: 'brief', on: 'a', keys: ['ArrowDown', 'Tab'], to: 'b input[data-f=follow]' },
      { what: 'the last row leaves the filter', filter: 'brief', on: 'b', keys: ['ArrowDown', 'Tab'], to: 'a input[data-f=follow]' },
      { what: 'no row is left in the filter', leads: [a], filter: 'brief', on: 'a', keys: ['ArrowDown', 'Tab'], to: 'h1 Leads' },
    ];
    for (const { what, leads = [a, b], filter, on, keys, to } of cases) {
      const page = await openLeadList(env, leads, NOW);
      await page.click(`[data-filter="${filter}"]`);
      await press(page, `[data-id="${on}"] [data-f="status"]`, keys);
      await assertFocus(page, to, what);
      await page.keyboard.press('Tab');
      assert.ok(await page.evaluate(() => document.querySelector('#view-leads').contains(document.activeElement)),
        `${what}: the next Tab goes on in the view`);
      await closePage(page);
    }

    // The field the focus moved to shows the new follow-up day, not the one it was left with.
    const page = await openLeadList(env, [a], NOW);
    await press(page, '[data-id="a"] [data-f="status"]', ['ArrowDown', 'Tab']);
    await assertFocus(page, 'a input[data-f=follow]');
    assert.equal(await page.inputValue('[data-id="a"] [data-f="follow"]'), '2026-03-30');
    await closePage(page);
  });

  it('"Top N merken" keeping the last candidates gives the focus on to the list; with candidates left it keeps it', async () => {
    const cases = [
      { what: 'the last two', candidates: 2, to: (first) => `${first} a[data-ext]`, label: 'Alle großen Chancen gemerkt' },
      { what: 'twenty of 21', candidates: 21, to: () => '#save-top', label: 'Top 1 merken' },
    ];
    for (const { what, candidates, to, label } of cases) {
      const found = Array.from({ length: candidates }, () => business({ score: 90 }));
      const page = await openPage(env, { answers: { search: { value: { place: 'Bielefeld', lat: 52.02, lon: 8.53, businesses: found } } } });
      await page.fill('#place', 'Bielefeld');
      await page.click('#search-btn');
      await page.waitForSelector('#result-list [data-save]');
      await press(page, '#save-top', ['Enter']);
      assert.equal(await page.locator('#save-top').innerText(), label, what);
      await assertFocus(page, to(found[0].id), what);
      await closePage(page);
    }
  });

  it('a search started from the keyboard: the locked button\'s focus waits on the heading; a history entry keeps it', async () => {
    const answer = { place: 'Bielefeld', lat: 52.02, lon: 8.53, businesses: [business()] };
    const searches = [{ place: 'Minden', radius: 2000, cats: ['handwerk'], at: '2026-03-20', total: 3, chances: 1 }];
    const page = await openPage(env, { answers: { search: { hold: true }, load_state: { value: { searches } } } });
    await page.fill('#place', 'Bielefeld');
    await press(page, '#search-btn', ['Enter']);
    await assertFocus(page, 'h1 Betriebe finden', 'while the search runs');
    await page.evaluate((value) => window.__fake.resolve('search', value), answer);
    await assertFocus(page, '#search-btn', 'once it has answered');

    // Minden, second in the history now, is run again and stands first once its search has ended.
    await page.waitForSelector('[data-recent="1"]');
    await press(page, '[data-recent="1"]', ['Enter']);
    await page.evaluate((value) => window.__fake.resolve('search', value), answer);
    await page.waitForFunction(() => document.querySelector('[data-recent="0"] bdi').textContent.startsWith('Minden'));
    await assertFocus(page, 'button[data-recent=0]', 'the history drawn anew');
    await closePage(page);
  });

  it('the update dialog gives the focus back when it closes, and its locked button gives it to "Später"', async () => {
    const OFFER = { version: '1.2.0', body: 'Neu', date: '2026-03-20' };
    const cases = [
      { what: 'Escape, nothing focused before', close: ['Escape'], to: 'h1 Betriebe finden' },
      { what: '"Später", nothing focused before', close: ['Tab', 'Enter'], to: 'h1 Betriebe finden' },
      { what: 'Escape, the place field focused before', before: '#place', close: ['Escape'], to: '#place' },
      { what: '"Später", the place field focused before', before: '#place', close: ['Tab', 'Enter'], to: '#place' },
    ];
    for (const { what, before: focused, close, to } of cases) {
      const page = await openPage(env, { clock: true, shell: { update: { offer: OFFER } } });
      if (focused) await page.focus(focused);
      await page.clock.runFor(1500);
      await page.waitForFunction(() => document.querySelector('#update').open);
      for (const key of close) await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.querySelector('#update').open), false, what);
      await assertFocus(page, to, what);
      await closePage(page);
    }

    const page = await openPage(env, { clock: true, shell: { update: { offer: OFFER } } });
    await page.clock.runFor(1500);
    await page.waitForFunction(() => document.querySelector('#update').open);
    await page.keyboard.press('Enter');
    await assertFocus(page, '#update-later', 'while the update runs');
    await page.evaluate(() => window.__fake.failDownload('Netz weg'));
    await page.waitForFunction(() => !document.querySelector('#update-go').disabled);
    await assertFocus(page, '#update-go', 'ready for another try');
    await closePage(page);
  });

  it('"Auswahl aufheben" used far down the list: the view\'s heading takes the focus and is scrolled into sight', async () => {
    const leads = Array.from({ length: 8 }, () => lead());
    const page = await openLeadList(env, leads, NOW);
    // Ticked without scrolling, so the list is scrolled down from its top.
    for (const l of leads) await page.locator(`[data-id="${l.id}"] [data-sel]`).evaluate((box) => box.click());
    await page.evaluate(() => { document.querySelector('.shell').scrollTop = 1500; });
    assert.ok(await page.evaluate(() => document.querySelector('#view-leads h1').getBoundingClientRect().bottom < 0));
    // The selection bar sticks to the top of the window.
    await press(page, '#sel-clear', ['Enter']);
    await assertFocus(page, 'h1 Leads');
    await closePage(page);
  });

  it('back from a letter, the control that opened it is scrolled into sight', async () => {
    // Rows of about 300 px: the one that opened the letter is drawn, but below the window's edge
    // (880 px) once the list is back at its top. Leads: due next week, the letter's own day keeps r3
    // in its place; Today: due, r6 leaves the list once sent.
    const rows = (status, day) => Array.from({ length: 8 }, (_, i) => lead({ id: `r${i + 1}`, status, follow: day(i) }));
    const nextWeek = (i) => `2026-04-0${i + 1}`;
    const lastWeek = (i) => `2026-03-${20 + i}`;
    const cases = [
      { what: '"Zurück" to the lead list', view: 'leads', status: 'besucht', day: nextWeek, from: 'r3', leave: '#letter-back', to: 'r3' },
      { what: 'sent, in the lead list', view: 'leads', status: 'besucht', day: nextWeek, from: 'r3', leave: '#sent-btn', to: 'r3' },
      { what: 'sent, the row leaves Today', view: 'today', status: 'brief', day: lastWeek, from: 'r6', leave: '#sent-btn', to: 'r7' },
    ];
    for (const { what, view, status, day, from, leave, to } of cases) {
      const page = await openPage(env, { fixedTime: NOW, answers: { load_state: { value: { leads: byId(rows(status, day)) } } } });
      await page.click(`.side [data-view="${view}"]`);
      await press(page, `[data-id="${from}"] [data-letter]`, ['Enter']);
      await press(page, leave, ['Enter']);
      await assertFocus(page, `${to} button[data-letter]`, what);
      await closePage(page);
    }
  });
});
