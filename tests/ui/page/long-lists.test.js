// Long lead and Today lists draw only the rows on screen (Saturday, 28 March 2026, Europe/Berlin):
// scrolling shows every row once, filters and the query start at the top, edits, focus,
// the selection and bulk actions do not depend on which rows happen to be drawn.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, nextTurn, calls } from './browser.js';
import { lead, byId } from './fixtures.js';
import { stubPrint } from './clipboard.js';
import { nextFrame, drawnKeys, scrollTo, scrolledTo, scrollThrough } from './scrolling.js';
import { isDue } from '../../../ui/flow.js';
import { leadOrder } from '../../../ui/lead_order.js';
import { matchesFilter } from '../../../ui/lead_filters.js';

const NOW = new Date('2026-03-28T10:00:00+01:00');
const TODAY = '2026-03-28';
const STATUSES = ['neu', 'geprueft', 'brief', 'besucht', 'kunde', 'nein'];

// A varied pipeline: follow-up days around today, some without one, scores from 0 to 99.
function pipeline(n) {
  return Array.from({ length: n }, (_, i) => {
    const status = STATUSES[i % STATUSES.length];
    const day = 1 + ((i * 7) % 28);
    const follow = status === 'neu' || i % 5 === 0 ? '' : `2026-0${3 + (i % 2)}-${String(day).padStart(2, '0')}`;
    return lead({ name: `Betrieb Nummer ${i}`, status, follow, score: (i * 37) % 100 });
  });
}

const ids = (list) => list.map((l) => l.id);
const listed = (all, filter, query = '') => ids(leadOrder(all.filter((l) => matchesFilter(l, filter)
  && `${l.name} ${l.address} ${l.type}`.toLowerCase().includes(query))));

describe('long lists', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const open = async (leads, view = 'leads') => {
    const page = await openPage(env, { fixedTime: NOW, answers: { load_state: { value: { leads: byId(leads) } } } });
    await page.click(`.side [data-view="${view}"]`);
    return page;
  };
  const row = (page, id) => page.locator(`#lead-list [data-id="${id}"]`);
  const lastSaved = async (page) => (await calls(page, 'save_state')).at(-1)?.args.data;
  const focused = (page) => page.evaluate(() => {
    const el = document.activeElement;
    return [el.closest('[data-id]')?.dataset.id ?? null, el.dataset.f ?? el.localName];
  });

  it('the lead list draws a screenful; scrolling to the end shows every lead once, in order', async () => {
    const all = pipeline(240);
    const page = await open(all);
    const drawn = await drawnKeys(page, '#lead-list', 'data-id');
    assert.ok(drawn.length > 0 && drawn.length < 20, `${drawn.length} rows drawn`);
    const steps = await scrollThrough(page, '#lead-list', 'data-id', listed(all, 'aktiv'));
    assert.ok(steps > 10, 'the list is longer than a few screens');
    // The filter counts are those of all leads, whatever is drawn.
    assert.equal(await page.locator('#status-filters [data-filter="aktiv"] .count').innerText(),
      String(all.filter((l) => matchesFilter(l, 'aktiv')).length));
    await closePage(page);
  });

  it('Today draws a screenful; scrolling shows the reminder and every due lead once, in order', async () => {
    const all = pipeline(300);
    const due = all.filter((l) => isDue(l, TODAY));
    const order = [...due].sort((a, b) => (a.follow === b.follow ? (b.score || 0) - (a.score || 0) : (a.follow < b.follow ? -1 : 1)));
    const page = await open(all, 'today');
    assert.ok((await drawnKeys(page, '#due-list', 'data-id')).length < 25);
    const reminder = await page.locator('#due-list li.reminder').textContent();
    await scrollThrough(page, '#due-list', 'data-id', [reminder, ...ids(order)]);
    assert.equal(await page.locator('#due-title').innerText(), `Fällig (${due.length})`);
    await closePage(page);
  });

  it('a filter change and a query start the list at its top; an edit keeps the place', async () => {
    const all = pipeline(240);
    const page = await open(all);
    const pressFilter = (key) => page.evaluate((k) => document.querySelector(`[data-filter="${k}"]`).click(), key);
    const typeQuery = (q) => page.evaluate((text) => {
      const field = document.querySelector('#lead-q');
      field.value = text;
      field.dispatchEvent(new InputEvent('input', { bubbles: true }));
    }, q);
    const atTop = async (expected) => {
      await nextFrame(page);
      assert.equal(await scrolledTo(page), 0);
      const drawn = await drawnKeys(page, '#lead-list', 'data-id');
      assert.deepEqual(drawn, expected.slice(0, drawn.length));
      assert.equal(await page.$eval('#lead-list', (l) => l.style.paddingTop), '0px');
    };

    await scrollTo(page, 30000);
    assert.notEqual((await drawnKeys(page, '#lead-list', 'data-id'))[0], listed(all, 'aktiv')[0]);
    await pressFilter('brief');
    await atTop(listed(all, 'brief'));

    await pressFilter('aktiv');
    await scrollTo(page, 30000);
    await typeQuery('nummer 1');
    await atTop(listed(all, 'aktiv', 'nummer 1'));
    await typeQuery('');

    await scrollTo(page, 20000);
    const y = await scrolledTo(page);
    const [id] = await drawnKeys(page, '#lead-list', 'data-id');
    await row(page, id).locator('[data-f="status"]').selectOption('brief', { force: true });
    await nextFrame(page);
    assert.ok(Math.abs((await scrolledTo(page)) - y) < 2, 'a redraw after an edit stays where it was');
    await closePage(page);
  });

  it('keyboard focus and text being typed survive a save and a redraw', async () => {
    const all = pipeline(30);
    const page = await open(all);
    const [first, second] = await drawnKeys(page, '#lead-list', 'data-id');

    // Tab from the address to the consent box: the change saves and redraws the mail button.
    await row(page, first).locator('[data-f="email"]').fill('info@betrieb.de');
    await page.keyboard.press('Tab');
    assert.deepEqual(await focused(page), [first, 'mailOk']);
    await page.keyboard.press('Space');
    await nextTurn(page);
    assert.deepEqual(await focused(page), [first, 'mailOk']);
    assert.equal(await row(page, first).locator('[data-mail]').isDisabled(), false);
    const stored = (await lastSaved(page)).leads[first];
    assert.deepEqual([stored.email, stored.mailOk], ['info@betrieb.de', true]);

    // A note being typed while another row's change saves and draws the list anew.
    const note = row(page, second).locator('[data-f="note"]');
    await note.click();
    await page.keyboard.type('Inhaber Jens');
    const saves = (await calls(page, 'save_state')).length;
    await page.evaluate((id) => {
      const status = document.querySelector(`#lead-list [data-id="${id}"] [data-f="status"]`);
      status.value = 'angebot';
      status.dispatchEvent(new Event('change', { bubbles: true }));
    }, first);
    await nextTurn(page);
    assert.equal((await calls(page, 'save_state')).length, saves + 1);
    assert.deepEqual(await focused(page), [second, 'note']);
    assert.equal(await note.inputValue(), 'Inhaber Jens');
    // Whether the engine stored it with the redraw or not, leaving the field has it stored.
    await page.keyboard.press('Tab');
    await nextTurn(page);
    assert.equal((await lastSaved(page)).leads[second].note, 'Inhaber Jens');
    await closePage(page);
  });

  it('text typed in a row that scrolls out of the drawn part is saved, not lost', async () => {
    const all = pipeline(120);
    const page = await open(all);
    const [first] = await drawnKeys(page, '#lead-list', 'data-id');
    await row(page, first).locator('[data-f="note"]').click();
    await page.keyboard.type('Ruft zurück');
    await scrollTo(page, 20000);
    assert.equal(await row(page, first).count(), 0);
    await nextTurn(page);
    assert.equal((await lastSaved(page)).leads[first].note, 'Ruft zurück');
    await scrollTo(page, 0);
    assert.equal(await row(page, first).locator('[data-f="note"]').inputValue(), 'Ruft zurück');
    await closePage(page);
  });

  it('selection, bulk status and letters reach leads whose rows are not drawn', async () => {
    const all = pipeline(240);
    const order = listed(all, 'aktiv');
    const page = await open(all);
    await stubPrint(page);
    await row(page, order[0]).locator('[data-sel]').check();
    await scrollTo(page, 1e6);
    const last = order.at(-1);
    await row(page, last).locator('[data-sel]').check();
    await scrollTo(page, 0);
    assert.equal(await row(page, last).count(), 0);
    assert.equal(await page.locator('#sel-count').innerText(), '2 ausgewählt');

    await page.click('#print-many');
    assert.equal(await page.locator('#print .page').count(), 2);
    await page.selectOption('#bulk-status', 'besucht');
    await nextTurn(page);
    const stored = (await lastSaved(page)).leads;
    assert.deepEqual([stored[order[0]].status, stored[last].status], ['besucht', 'besucht']);

    // Both moved to 2026-03-30, ahead of most others: each is drawn again, still ticked.
    for (const id of [order[0], last]) {
      await scrollTo(page, 0);
      for (let y = 0; (await row(page, id).count()) === 0 && y < 200000; y += 600) await scrollTo(page, y);
      assert.equal(await row(page, id).locator('[data-sel]').isChecked(), true);
      assert.equal(await row(page, id).locator('[data-f="status"]').inputValue(), 'besucht');
    }
    await closePage(page);
  });
});
