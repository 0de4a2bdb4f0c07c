// Events from the back end as the bridge hands them to the page: each reaches every listener of its
// name, in the order they listened, until a listener stops.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = readFileSync(new URL('../../ui/bridge.js', import.meta.url), 'utf8');

// The bridge as the window runs it; no message is posted here. Errors a listener throws are kept.
const bridge = () => {
  const errors = [];
  const window = { webkit: { messageHandlers: { welm: { postMessage: () => new Promise(() => {}) } } } };
  vm.runInNewContext(`(${source})(window, []);`, { window, console: { error: (e) => errors.push(String(e)) } });
  return { listen: window.__SHELL__.event.listen, deliver: window.__welm_deliver, errors };
};

test('an event reaches every listener of its name in order, and none of another name', async () => {
  const { listen, deliver, errors } = bridge();
  const heard = [];
  const stopFirst = await listen('audit', ({ event, payload }) => heard.push(['first', event, payload.n]));
  await listen('audit', () => { throw new Error('kaputt'); });
  await listen('audit', ({ payload }) => heard.push(['third', payload.n]));
  await listen('updater-progress-1', ({ payload }) => heard.push(['progress', payload.n]));

  deliver('audit', '{"n":1}');
  assert.deepEqual(heard, [['first', 'audit', 1], ['third', 1]]);
  assert.deepEqual(errors, ['Error: kaputt'], 'a listener that throws is logged, and the later ones still hear the event');

  stopFirst();
  deliver('audit', '{"n":2}');
  deliver('nobody', '{"n":3}');
  assert.deepEqual(heard.slice(2), [['third', 2]]);
});
