// Selections that apply a status or a mail kind: the engine reports a change on every arrow or
// letter key of a closed selection, so only a deliberate choice may apply one.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openLeadList, closePage, nextTurn, calls } from './browser.js';
import { lead } from './fixtures.js';

const NOW = new Date('2026-03-28T10:00:00+01:00');

describe('deliberate choices in selections', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const openLeads = (leads) => openLeadList(env, leads, NOW);
  const savedLeads = async (page) => {
    await nextTurn(page);
    return (await calls(page, 'save_state')).map((call) => call.args.data.leads);
  };
  // Presses the keys on a selection that took the focus from the keyboard.
  const press = async (page, selector, keys) => {
    await page.focus(selector);
    for (const key of keys) await page.keyboard.press(key);
  };

  it('a lead row applies its status once, on Enter, on leaving with another value or on a pick; browsing saves nothing', async () => {
    const cases = [
      { keys: ['ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowUp', 'Tab'], applied: null },
      { keys: ['ArrowDown', 'Escape', 'Tab'], applied: null },
      { keys: ['ArrowDown', 'ArrowDown', 'Enter'], applied: 'angebot' },
      { keys: ['ArrowDown', 'Tab'], applied: 'besucht' },
      { keys: ['ArrowUp', 'ArrowUp', 'ArrowDown', 'Tab'], applied: 'geprueft' },
    ];
    for (const { keys, applied } of cases) {
      const brief = lead({ status: 'brief', follow: '2026-04-02' });
      const page = await openLeads([brief]);
      const select = `[data-id="${brief.id}"] [data-f="status"]`;
      await press(page, select, keys);
      const saved = await savedLeads(page);
      if (applied === null) {
        assert.deepEqual(saved, [], keys.join(' '));
        assert.equal(await page.inputValue(select), 'brief', keys.join(' '));
        assert.equal(await page.inputValue(`[data-id="${brief.id}"] [data-f="follow"]`), '2026-04-02');
      } else {
        assert.equal(saved.length, 1, keys.join(' '));
        assert.equal(saved[0][brief.id].status, applied, keys.join(' '));
      }
      await closePage(page);
    }

    // A pick with the pointer applies at once; the customer keeps the day of the sale it had.
    const customer = lead({ status: 'kunde', wonAt: '2026-01-15' });
    const page = await openLeads([customer]);
    await page.click('[data-filter="kunde"]');
    const select = `[data-id="${customer.id}"] [data-f="status"]`;
    await press(page, select, ['ArrowDown', 'ArrowUp']);
    assert.deepEqual(await savedLeads(page), []);
    await page.dispatchEvent(select, 'pointerdown');
    await page.selectOption(select, 'angebot');
    const saved = await savedLeads(page);
    assert.equal(saved.length, 1);
    assert.deepEqual([saved[0][customer.id].status, saved[0][customer.id].wonAt], ['angebot', '']);
    await closePage(page);
  });

  it('"Status setzen …" applies to the ticked leads only when chosen, then offers its prompt again', async () => {
    const ticked = [lead({ status: 'neu' }), lead({ status: 'brief' })];
    const page = await openLeads(ticked);
    for (const l of ticked) await page.check(`[data-id="${l.id}"] [data-sel]`);
    await press(page, '#bulk-status', ['ArrowDown', 'ArrowDown', 'k', 'Escape']);
    assert.deepEqual(await savedLeads(page), []);
    assert.equal(await page.inputValue('#bulk-status'), '');
    for (const l of ticked) assert.equal(await page.inputValue(`[data-id="${l.id}"] [data-f="status"]`), l.status);

    await page.keyboard.press('k');
    await page.keyboard.press('Enter');
    const saved = await savedLeads(page);
    assert.equal(saved.length, 1);
    for (const l of ticked) assert.deepEqual([saved[0][l.id].status, saved[0][l.id].wonAt], ['kunde', '2026-03-28']);
    assert.equal(await page.inputValue('#bulk-status'), '');
    // The next key browses again from the prompt: nothing more is applied.
    await page.keyboard.press('ArrowDown');
    assert.equal((await savedLeads(page)).length, 1);
    await closePage(page);
  });

  it('"Art der Mail" keeps what the user wrote while its options are browsed', async () => {
    const l = lead({ status: 'brief', email: 'info@holz.de', mailOk: true });
    const page = await openLeads([l]);
    await page.click(`[data-id="${l.id}"] [data-mail]`);
    await page.fill('#mail-subject', 'Mein Betreff');
    await page.fill('#letter', 'Mein eigener Text');
    await press(page, '#mail-kind', ['ArrowDown', 'ArrowDown', 'ArrowUp']);
    assert.equal(await page.inputValue('#mail-subject'), 'Mein Betreff');
    assert.equal(await page.inputValue('#letter'), 'Mein eigener Text');
    await page.keyboard.press('Enter');
    assert.equal(await page.inputValue('#mail-kind'), 'angebot');
    assert.match(await page.inputValue('#mail-subject'), /^Ihr Angebot: neue Website für /);
    await closePage(page);
  });
});
