// Headless Chromium with a fresh profile, the page served locally and a fake shell.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startServer } from './server.js';
import { installFakeShell } from './fake-shell.js';
import { byId } from './fixtures.js';

const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

export const DATA_PATH = '/home/nutzer/.local/share/de.pemko.welm/welm-daten.json';

const DEFAULT_ANSWERS = {
  load_state: { value: {} },
  save_state: { value: null },
  data_file: { value: DATA_PATH },
  platform: { value: 'linux' },
  audit_sites: { hold: true },
};

export async function launch() {
  const profile = await mkdtemp(path.join(tmpdir(), 'welm-page-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.WELM_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    timezoneId: 'Europe/Berlin',
    locale: 'de-DE',
    viewport: { width: 1320, height: 880 },
  });
  const server = await startServer();
  return {
    context,
    server,
    async close() {
      await context.close();
      await server.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits until its start-up has asked for the platform (its last call).
export async function openPage(env, options = {}) {
  const page = await env.context.newPage();
  page.setDefaultTimeout(10000);
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  if (options.viewport) await page.setViewportSize(options.viewport);
  if (options.colorScheme) await page.emulateMedia({ colorScheme: options.colorScheme });
  if (options.fixedTime) await page.clock.setFixedTime(options.fixedTime);
  // A test that moves the page's time itself (page.clock.runFor): paused until then.
  if (options.clock) {
    // The installed clock runs until paused: start it a minute early so pausing never lies behind it.
    const start = new Date('2026-03-28T10:00:00+01:00');
    await page.clock.install({ time: new Date(start.getTime() - 60000) });
    await page.clock.pauseAt(start);
  }
  await page.addInitScript(installFakeShell, { ...options.shell, answers: { ...DEFAULT_ANSWERS, ...options.answers } });
  // Lets a test hold or watch the page's files before the page loads.
  if (options.beforeLoad) await options.beforeLoad(page);
  await page.goto(env.server.url, options.waitUntil ? { waitUntil: options.waitUntil } : undefined);
  if (options.waitForStart !== false) await page.waitForFunction(() => window.__fake.count('platform') > 0);
  page.problems = problems;
  return page;
}

// Lets the page finish the current turn (and the save queued in it).
export async function nextTurn(page) {
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

export async function closePage(page) {
  const problems = page.problems;
  await page.close();
  assert.deepEqual(problems, [], 'no script errors and no policy violations');
}

export const calls = (page, name) => page.evaluate((n) => window.__fake.calls.filter((c) => c.name === n), name);
export const text = (page, selector) => page.locator(selector).innerText();

// The page at `fixedTime` with `leads` stored (a list; keyed by id), showing the lead list.
export async function openLeadList(env, leads, fixedTime) {
  const page = await openPage(env, { fixedTime, answers: { load_state: { value: { leads: byId(leads) } } } });
  await page.click('.side [data-view="leads"]');
  return page;
}
