// The page's modules are all asked for by the page itself, so none is waited for one import after another
// while the first view is due.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const UI = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui');
const read = (name) => readFileSync(path.join(UI, name), 'utf8');

// The modules app.js reaches through its static imports, app.js itself left out.
function importedModules() {
  const found = new Set();
  const pending = ['app.js'];
  while (pending.length > 0) {
    const source = read(pending.pop());
    for (const [, name] of source.matchAll(/^import\s[^;]*?\sfrom\s+'\.\/([\w.]+)';/gms)) {
      if (!found.has(name)) {
        found.add(name);
        pending.push(name);
      }
    }
  }
  return found;
}

test('index.html preloads exactly the modules the page imports', () => {
  const preloaded = [...read('index.html').matchAll(/<link rel="modulepreload" href="([\w.]+)">/g)].map((m) => m[1]);
  const imported = importedModules();
  assert.ok(imported.size > 0);
  assert.deepEqual([...imported].filter((name) => !preloaded.includes(name)), [], 'imported, not preloaded');
  assert.deepEqual(preloaded.filter((name) => !imported.has(name)), [], 'preloaded, never imported');
});
