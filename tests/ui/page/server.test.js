// The page server the views are tested under: the shell's own content security policy on the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startServer, shellPolicy, POLICY_SOURCE } from './server.js';

test('the policy is read from the shell function\'s literals, or not at all', () => {
  const cases = [
    ['std::string content_security_policy() {\n  return "a \'self\'; b";\n}', "a 'self'; b"],
    ['std::string content_security_policy() {\n  return "a \'self\'; "\n         "b data:; c ipc:";\n}', "a 'self'; b data:; c ipc:"],
    ['std::string content_security_policy() { return "a"  "b" ; }', 'ab'],
    // Anything the reader cannot join as the compiler does is refused, never cut short.
    ['std::string content_security_policy() {\n  return "a \\"b\\"";\n}', null],
    ['std::string content_security_policy() {\n  return policy;\n}', null],
    ['std::string content_security_policy() {\n  const auto p = "a";\n  return p;\n}', null],
    ['std::string other_policy() {\n  return "a";\n}', null],
  ];
  for (const [source, policy] of cases) {
    if (policy === null) assert.throws(() => shellPolicy(source), /content_security_policy/, source);
    else assert.equal(shellPolicy(source), policy, source);
  }
});

test('the page comes with the shell\'s policy, its files without one', async () => {
  const server = await startServer();
  try {
    const page = await fetch(server.url);
    assert.equal(page.status, 200);
    assert.equal(page.headers.get('content-security-policy'), shellPolicy(readFileSync(POLICY_SOURCE, 'utf8')));
    const script = await fetch(new URL('app.js', server.url));
    assert.equal(script.status, 200);
    assert.equal(script.headers.get('content-security-policy'), null);
  } finally {
    await server.close();
  }
});
