// Serves ui/ on 127.0.0.1 under the same content security policy as the shell.
import http from 'node:http';
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const UI = path.join(ROOT, 'ui');
const PACKAGES = path.join(ROOT, 'node_modules');
export const POLICY_SOURCE = path.join(ROOT, 'src/shell/app_context.cpp');

// The policy the shell's `content_security_policy()` returns, read from its source: the string
// literals of its one return statement, joined as the compiler joins them.
export function shellPolicy(source) {
  const returned = /\bstd::string content_security_policy\(\)\s*\{\s*return((?:\s*"[^"\\]*")+)\s*;\s*\}/.exec(source);
  if (!returned) throw new Error(`${POLICY_SOURCE}: content_security_policy() returns no plain string literals`);
  return [...returned[1].matchAll(/"([^"]*)"/g)].map((m) => m[1]).join('');
}

export const CSP = shellPolicy(readFileSync(POLICY_SOURCE, 'utf8'));

// The font files under the names the page asks for, as the build copies them.
const FONTS = {
  '/fonts/excon-500.woff2': '@fontsource/funnel-display/files/funnel-display-latin-500-normal.woff2',
  '/fonts/excon-700.woff2': '@fontsource/funnel-display/files/funnel-display-latin-700-normal.woff2',
  '/fonts/funnel-latin.woff2': '@fontsource-variable/funnel-sans/files/funnel-sans-latin-wght-normal.woff2',
  '/fonts/funnel-latin-ext.woff2': '@fontsource-variable/funnel-sans/files/funnel-sans-latin-ext-wght-normal.woff2',
};

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.woff2': 'font/woff2',
};

function fileFor(urlPath) {
  if (FONTS[urlPath]) return path.join(PACKAGES, FONTS[urlPath]);
  const name = urlPath === '/' ? '/index.html' : urlPath;
  if (!/^\/[a-z_]+\.(html|css|js)$/.test(name)) return null;
  return path.join(UI, name);
}

export async function startServer() {
  const server = http.createServer(async (req, res) => {
    const urlPath = new URL(req.url, 'http://127.0.0.1').pathname;
    if (urlPath === '/favicon.ico') {
      // The browser asks on its own; the page names no icon.
      res.writeHead(204);
      res.end();
      return;
    }
    const file = fileFor(urlPath);
    try {
      if (!file) throw new Error('not served');
      const body = await readFile(file);
      const headers = { 'content-type': TYPES[path.extname(file)], 'cache-control': 'no-store' };
      if (file.endsWith('.html')) headers['content-security-policy'] = CSP;
      res.writeHead(200, headers);
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/index.html`, close: () => new Promise((r) => server.close(r)) };
}
