// The bridge's script as the window runs it, on a fake message handler whose
// replies the tests give: message parts, lanes, refusals and later answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = readFileSync(new URL('../../ui/bridge.js', import.meta.url), 'utf8');
const PART = 262144;
const WRITER = ['load_state', 'save_state', 'export_csv'];

// A window whose handler keeps every posted message with the means to answer it.
const bridge = (writerCommands = WRITER) => {
  const posts = [];
  const window = {
    webkit: {
      messageHandlers: {
        welm: {
          postMessage(message) {
            let reply;
            let refuse;
            const answered = new Promise((resolve, reject) => { reply = resolve; refuse = reject; });
            posts.push({ message, reply: (answer) => reply(JSON.stringify(answer)), refuse });
            return answered;
          },
        },
      },
    },
  };
  // The same call the back end injects (src/platform/bridge_script.cpp).
  vm.runInNewContext(`(${source})(window, ${JSON.stringify(writerCommands)});`, { window, console });
  return { shell: window.__SHELL__, posts, answerLater: window.__welm_answer };
};

// Lets every settled promise run on.
const turns = () => new Promise((resolve) => setImmediate(resolve));

// Answers each posted part until the message's last one, which stays unanswered.
const postAllParts = async (posts, from = 0) => {
  for (let index = from; ; index += 1) {
    await turns();
    const part = posts[index];
    assert.ok(Array.isArray(part.message), `post ${index} is a part`);
    if (part.message[2]) return index;
    part.reply({ ok: null });
  }
};

const joined = (posts, from, to) => posts.slice(from, to + 1).map((post) => post.message[3]).join('');

test('a short message goes whole and settles with its reply', async () => {
  const { shell, posts } = bridge();
  const platform = shell.core.invoke('platform');
  const search = shell.core.invoke('search', { place: 'Köln' });
  assert.deepEqual(posts.map((post) => post.message), [
    '{"kind":"invoke","cmd":"platform","args":{}}',
    '{"kind":"invoke","cmd":"search","args":{"place":"Köln"}}',
  ]);
  posts[0].reply({ ok: 'linux' });
  posts[1].reply({ err: 'Ort nicht gefunden' });
  assert.equal(await platform, 'linux');
  await assert.rejects(search, (error) => error === 'Ort nicht gefunden');
});

test('a long message goes in parts, each after the last was taken, and reads back whole', async () => {
  const { shell, posts } = bridge();
  const pad = 'x'.repeat(2 * PART + 10);
  const saved = shell.core.invoke('save_state', { data: { pad } });
  await turns();
  assert.equal(posts.length, 1, 'the second part waits for the first one\'s reply');
  const last = await postAllParts(posts);
  assert.equal(last, 2);
  assert.deepEqual(posts.map((post) => [...post.message.slice(0, 3)]), [[1, 0, false], [1, 1, false], [1, 2, true]]);
  assert.ok(posts.slice(0, 2).every((post) => post.message[3].length === PART));
  assert.equal(joined(posts, 0, 2), JSON.stringify({ kind: 'invoke', cmd: 'save_state', args: { data: { pad } } }));
  posts[2].reply({ ok: null });
  assert.equal(await saved, null);
});

test('a part never ends between the two halves of a character, also where written pieces meet', async () => {
  const head = '{"kind":"invoke","cmd":"save_state","args":';
  const pair = '\u{1F600}';
  const cases = [
    { label: 'inside one piece', pieces: ['"' + 'a'.repeat(PART - head.length - 2) + pair + 'b'.repeat(10) + '"'] },
    { label: 'a piece ends at the boundary', pieces: ['"' + 'a'.repeat(PART - head.length - 1), pair + 'b"'] },
    { label: 'a pair at the very start', pieces: ['"' + 'a'.repeat(PART - head.length - 2), pair.repeat(3) + '"'] },
  ];
  for (const { label, pieces } of cases) {
    const { shell, posts } = bridge();
    const saved = shell.core.invoke('save_state', shell.core.jsonText(pieces));
    const last = await postAllParts(posts);
    for (const post of posts) {
      const text = post.message[3];
      assert.ok(text.length <= PART, label);
      assert.ok(!/[\uD800-\uDBFF]$/.test(text) && !/^[\uDC00-\uDFFF]/.test(text), `${label}: a lone half in a part`);
    }
    assert.equal(joined(posts, 0, last), head + pieces.join('') + '}', label);
    posts[last].reply({ ok: null });
    assert.equal(await saved, null, label);
  }
});

test('lanes: one command keeps its order, the writer\'s commands share one lane, others pass', async () => {
  const { shell, posts } = bridge();
  shell.core.invoke('save_state', { data: { pad: 'x'.repeat(PART + 1) } });
  shell.core.invoke('load_state');
  shell.core.invoke('export_csv', { csv: 'Name' });
  shell.core.invoke('search', { place: 'Bonn' });
  shell.core.invoke('search', { place: 'x'.repeat(PART) });
  shell.core.invoke('search', { place: 'Köln' });
  await turns();
  const names = () => posts.map(({ message }) => (Array.isArray(message)
    ? `part ${message[0]}.${message[1]}`
    : `${JSON.parse(message).cmd} ${JSON.parse(message).args.place || ''}`.trim()));
  // Nothing waits for another command's long message.
  assert.deepEqual(names(), ['search Bonn', 'part 1.0', 'part 2.0']);
  posts[1].reply({ ok: null });
  await turns();
  // Once the save's last part is handed over, the writer's lane goes on in order; Köln still waits.
  assert.deepEqual(names().slice(3), ['part 1.1', 'load_state', 'export_csv']);
  posts[2].reply({ ok: null });
  await turns();
  assert.deepEqual(names().slice(6), ['part 2.1', 'search Köln']);
});

test('the writer\'s commands are the ones the back end names', async () => {
  const { shell, posts } = bridge([...WRITER, 'archive_leads']);
  shell.core.invoke('save_state', { data: { pad: 'x'.repeat(PART) } });
  shell.core.invoke('archive_leads', { ids: [1] });
  shell.core.invoke('data_file');
  await turns();
  assert.deepEqual(posts.map((post) => (Array.isArray(post.message) ? 'part' : JSON.parse(post.message).cmd)),
    ['data_file', 'part']);
  posts[1].reply({ ok: null });
  await turns();
  assert.equal(JSON.parse(posts[3].message).cmd, 'archive_leads');
});

test('refused messages reject their call and leave the lane free', async () => {
  const { shell, posts } = bridge();
  await assert.rejects(shell.core.invoke('search', { radius: 1n }), (error) => typeof error === 'string' && /BigInt/.test(error));
  assert.equal(posts.length, 0, 'nothing unwritable is posted');

  const refusedPart = shell.core.invoke('save_state', { data: { pad: 'x'.repeat(PART + 1) } });
  const loaded = shell.core.invoke('load_state');
  await turns();
  posts[0].refuse(new Error('Zugriff verweigert'));
  await assert.rejects(refusedPart);
  await turns();
  assert.equal(JSON.parse(posts[1].message).cmd, 'load_state', 'the lane goes on after a refused part');
  posts[1].reply({ err: 'Ungültige Nachricht' });
  await assert.rejects(loaded, (error) => error === 'Ungültige Nachricht');
});

test('an answer given later arrives by its number, before or after the reply naming it', async () => {
  const { shell, posts, answerLater } = bridge();
  const audit = shell.core.invoke('audit_sites', { urls: [] });
  const route = shell.core.invoke('plan_route', {});
  posts[0].reply({ later: 1 });
  await turns();
  answerLater(1, JSON.stringify({ ok: 0 }));
  answerLater(2, JSON.stringify({ err: 'Keine Route' }));
  posts[1].reply({ later: 2 });
  assert.equal(await audit, 0);
  await assert.rejects(route, (error) => error === 'Keine Route');
});
