// A lead's status selection fed the events that WebKitGTK sends for each key, task by task, as seen in
// the real window; and the events of a pick in a popup, which arrive in a task of their own.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openLeadList, closePage, nextTurn, calls } from './browser.js';
import { lead } from './fixtures.js';

const NOW = new Date('2026-12-14T10:00:00+01:00');

// Each step one task of the engine: `key` a key going down (and `press` its character's keypress),
// `to` the option the engine moves to while it handles that key (input, then change), `up` a key
// going up, `pointer` a press of the mouse.
const down = (key, fields = {}) => ({ key, ...fields });
const pick = (to) => ({ to });

async function play(page, selector, steps) {
  for (const step of steps) {
    await page.$eval(selector, (select, { key, alt, press, to, up, pointer }) => {
      const keyEvent = (type, name) => select.dispatchEvent(new KeyboardEvent(type, {
        key: name, altKey: Boolean(alt), bubbles: true, cancelable: true,
      }));
      if (pointer) {
        select.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
        select.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      }
      if (key && !keyEvent('keydown', key)) return;
      if (press) keyEvent('keypress', press);
      if (to) {
        select.value = to;
        select.dispatchEvent(new Event('input', { bubbles: true }));
        select.dispatchEvent(new Event('change', { bubbles: true }));
      }
      if (up) keyEvent('keyup', up);
    }, step);
    // The engine's next task: a person's next key or pick comes after this one has ended.
    await nextTurn(page);
  }
}

describe('the events of each key on a selection', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  // A key that moves the selection applies nothing; a pick in a task of its own applies at once.
  const cases = [
    // What WebKitGTK sends: Alt goes down first; Alt+Up and Alt+Down move like the arrows.
    ['Alt+Up', [down('Alt', { alt: true }), down('ArrowUp', { alt: true, to: 'geprueft' }),
      { up: 'ArrowUp', alt: true }, { up: 'Alt' }], null],
    ['Alt+Down', [down('Alt', { alt: true }), down('ArrowDown', { alt: true, to: 'besucht' }),
      { up: 'ArrowDown', alt: true }, { up: 'Alt' }], null],
    ['Up', [down('ArrowUp', { to: 'geprueft', up: 'ArrowUp' })], null],
    ['Page Down', [down('PageDown', { to: 'nein', up: 'PageDown' })], null],
    ['Home', [down('Home', { to: 'neu', up: 'Home' })], null],
    ['a typed letter', [down('k', { press: 'k', to: 'kunde', up: 'k' })], null],
    ['F4, then Down', [down('F4', { up: 'F4' }), down('ArrowDown', { to: 'besucht', up: 'ArrowDown' })], null],
    ['Space, then Down', [down(' ', { press: ' ', up: ' ' }), down('ArrowDown', { to: 'besucht', up: 'ArrowDown' })], null],
    ['Alt+Down, then Escape', [down('ArrowDown', { alt: true, to: 'besucht' }), down('Escape', { up: 'Escape' })], null],
    // Picks.
    ['Down, then Enter', [down('ArrowDown', { to: 'besucht', up: 'ArrowDown' }), down('Enter', { up: 'Enter' })], 'besucht'],
    ['Space opens the popup, a pick in it', [down(' ', { press: ' ' }), pick('angebot')], 'angebot'],
    // Enter on the value the selection has opens the popup here.
    ['Enter opens the popup, a pick in it', [down('Enter', { press: 'Enter' }), pick('angebot')], 'angebot'],
    // Where Alt+Down opens the popup (the Windows web view), the key changes nothing itself.
    ['Alt+Down opens the popup, a pick in it', [down('ArrowDown', { alt: true }), pick('nein')], 'nein'],
    ['the pointer', [{ pointer: true }, pick('neu')], 'neu'],
  ];
  for (const [what, steps, applied] of cases) {
    it(what, async () => {
      const brief = lead({ status: 'brief', follow: '2026-12-08' });
      const page = await openLeadList(env, [brief], NOW);
      const select = `[data-id="${brief.id}"] [data-f="status"]`;
      await page.focus(select);
      await play(page, select, steps);
      const saved = (await calls(page, 'save_state')).map((call) => call.args.data.leads[brief.id]);
      if (applied === null) {
        assert.deepEqual(saved, []);
        assert.equal(await page.inputValue(`[data-id="${brief.id}"] [data-f="follow"]`), '2026-12-08');
      } else {
        assert.deepEqual(saved.map((l) => l.status), [applied]);
      }
      await closePage(page);
    });
  }
});
