// Which page modules may import which: views reach one another only through navigation.js, the
// document's store reaches nothing that writes into the page, and the rules import only rules. Only the
// store writes the document.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const UI = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui');
const MODULES = readdirSync(UI).filter((name) => name.endsWith('.js'));

const source = (name) => readFileSync(path.join(UI, name), 'utf8');
const importsOf = (name) => [...source(name)
  .matchAll(/^import\s[^;]*?\sfrom\s+'\.\/([\w.]+)';/gms)].map((m) => m[1]);

// The modules a module reaches through its imports, itself left out.
function reached(name) {
  const found = new Set();
  const pending = [name];
  while (pending.length > 0) {
    for (const next of importsOf(pending.pop())) {
      if (!found.has(next)) {
        found.add(next);
        pending.push(next);
      }
    }
  }
  found.delete(name);
  return found;
}

const VIEWS = MODULES.filter((name) => name.endsWith('_view.js') || name === 'update_dialog.js');
// The modules that find elements in the page or write into it.
const PAGE_WRITERS = ['dom.js', 'notices.js', 'navigation.js', ...VIEWS];

// The page's rules, free of the page: tested under Node, they import only one another.
const RULE_MODULES = ['flow.js', 'prompt.js', 'lead_filters.js', 'lead_order.js', 'phone_link.js', 'settings_checks.js',
  'recent_searches.js', 'notice_texts.js', 'print_pieces.js', 'version_order.js', 'document_text.js', 'field_rules.js'];

test('the views and the modules they share are where the rules look for them', () => {
  for (const name of ['app.js', 'state.js', 'navigation.js', ...PAGE_WRITERS, ...RULE_MODULES]) {
    assert.ok(MODULES.includes(name), name);
  }
  assert.ok(VIEWS.length > 1);
});

const RULES = [
  ...VIEWS.map((view) => ({
    module: view, forbidden: VIEWS.filter((other) => other !== view), through: importsOf, what: 'imports',
  })),
  { module: 'state.js', forbidden: PAGE_WRITERS, through: (name) => [...reached(name)], what: 'reaches' },
];

for (const { module, forbidden, through, what } of RULES) {
  test(`${module} ${what} none of ${forbidden.join(', ')}`, () => {
    assert.deepEqual(through(module).filter((name) => forbidden.includes(name)), []);
  });
}

test('the rules import nothing but rules', () => {
  for (const name of RULE_MODULES) assert.deepEqual(importsOf(name).filter((other) => !RULE_MODULES.includes(other)), [], name);
});

// `db.x = …`, `db.leads[id] = …`, `delete db.leads[id]`, `db.searches.push(…)` and the like.
const DOCUMENT_WRITE = /\bdelete\s+db\.|\bdb(\.\w+|\[[^\]]*\])+\s*([-+*/]?=(?!=)|\+\+|--)|\bdb\.\w+\.(push|pop|shift|unshift|splice|sort|reverse)\(/;

test('the pattern of a write into the document finds each kind of write', () => {
  const cases = [
    ['db.settings = settings;', true],
    ["db.leads[String(r.id)] = toLead(r);", true],
    ['delete db.leads[id];', true],
    ['db.searches.unshift(entry);', true],
    ['db.leads[id].score += 1;', true],
    ['if (db.searches === list) return;', false],
    ['const ids = Object.keys(db.leads);', false],
    ['const lead = db.leads[id];', false],
  ];
  for (const [line, write] of cases) assert.equal(DOCUMENT_WRITE.test(line), write, line);
});

test('no module but state.js writes into the document', () => {
  const writers = MODULES.filter((name) => name !== 'state.js' && DOCUMENT_WRITE.test(source(name)));
  assert.deepEqual(writers, []);
});
