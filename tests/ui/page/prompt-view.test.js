// The prompt mode of the compose view: the website analysis, its cache on the lead,
// the status line, late answers and "Website neu analysieren".
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, nextTurn, calls, text } from './browser.js';
import { lead, byId } from './fixtures.js';
import { stubClipboard, clipboard } from './clipboard.js';
import { buildPrompt, wordCount } from '../../../ui/prompt.js';

const SETTINGS = { name: 'Mara Winter', web: 'winter.design' };
const IN_EFFECT = { price: 800, care: 29, goal: 6, home: '', ...SETTINGS };
const SITE = 'https://brandt-tischlerei.de/';

function analysis(fields = {}) {
  return {
    url: SITE, title: 'Tischlerei Brandt', description: 'Möbel nach Maß', headings: ['Willkommen'], nav: ['Start', 'Kontakt'],
    texts: ['Seit 1990 in Bielefeld.'], colors: ['#aa3311'], fonts: ['Lora'], logo: '', images: [], socials: [],
    phones: ['0521 55555'], emails: [], hours: '', address_form: 'Sie', error: '', ...fields,
  };
}

const FAILED = analysis({ title: '', description: '', headings: [], nav: [], texts: [], colors: [], fonts: [], phones: [],
  address_form: '', error: 'Seite nicht erreichbar' });

describe('prompt for a preview website', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const open = async (leads, answers = {}) => {
    const page = await openPage(env, { answers: { load_state: { value: { leads: byId(leads), settings: SETTINGS } }, ...answers } });
    await page.click('.side [data-view="leads"]');
    return page;
  };
  const openPrompt = (page, l) => page.click(`#lead-list [data-id="${l.id}"] [data-prompt]`);
  const statusIs = (page, message) => page.waitForFunction(
    (m) => document.querySelector('#compose-status').textContent === m, message);
  const savedLead = async (page, l) => {
    const saves = await calls(page, 'save_state');
    return saves.length ? saves.at(-1).args.data.leads[l.id] : undefined;
  };
  const words = (l, site) => wordCount(buildPrompt(l, site, IN_EFFECT));

  it('analyses the website once, keeps the answer with the lead and writes the prompt', async () => {
    const l = lead({ name: 'Tischlerei Brandt', website: SITE, reasons: ['Nicht fürs Handy gebaut'], updated: 5 });
    const page = await open([l], { analyze_site: { hold: true } });
    await openPrompt(page, l);
    assert.equal(await page.getAttribute('#view-letter', 'data-mode'), 'prompt');
    assert.equal(await text(page, '#letter-title'), 'Claude-Prompt: Tischlerei Brandt');
    assert.equal(await page.inputValue('#letter'), '');
    assert.equal(await text(page, '#compose-status'), `Website ${SITE} wird analysiert …`);
    assert.deepEqual((await calls(page, 'analyze_site')).map((c) => c.args), [{ url: SITE }]);
    for (const id of ['prompt-hint', 'prompt-copy', 'prompt-redo']) assert.equal(await page.locator(`#${id}`).isVisible(), true, id);
    for (const id of ['print-btn', 'copy-btn', 'sent-btn', 'mail-open']) assert.equal(await page.locator(`#${id}`).isHidden(), true, id);

    const site = analysis();
    await page.evaluate((a) => window.__fake.resolve('analyze_site', a), site);
    await statusIs(page, `${words(l, site)} Wörter, mit Analyse der alten Website.`);
    assert.equal(await page.inputValue('#letter'), buildPrompt(l, site, IN_EFFECT));
    assert.equal(await page.getAttribute('#compose-status', 'class'), 'status');
    await nextTurn(page);
    const stored = await savedLead(page, l);
    assert.deepEqual(stored.siteInfo, site);
    assert.equal(stored.updated, 5);

    // The cached answer serves the next opening without a call.
    await page.click('#letter-back');
    await openPrompt(page, l);
    await statusIs(page, `${words(l, site)} Wörter, mit Analyse der alten Website.`);
    assert.equal((await calls(page, 'analyze_site')).length, 1);
    await closePage(page);
  });

  it('a failed analysis is cached and named; a rejected call caches nothing', async () => {
    const l = lead({ name: 'Nicht lesbar', website: SITE, reasons: ['Lädt nicht (über 12 s)'] });
    let page = await open([l], { analyze_site: { value: FAILED } });
    await openPrompt(page, l);
    await statusIs(page, `Alte Website nicht lesbar (Seite nicht erreichbar). Der Prompt nutzt Kartendaten und Prüfung, ${words(l, FAILED)} Wörter.`);
    assert.match(await page.inputValue('#letter'), /Die bisherige Website \(https:\/\/brandt-tischlerei\.de\/\) ist nicht nutzbar: Lädt nicht \(über 12 s\)\./);
    await nextTurn(page);
    assert.deepEqual((await savedLead(page, l)).siteInfo, FAILED);
    await closePage(page);

    page = await open([l], { analyze_site: { reject: 'Command analyze_site not found' } });
    await openPrompt(page, l);
    await statusIs(page, `${words(l, null)} Wörter.`);
    assert.equal(await page.getAttribute('#compose-status', 'class'), 'status');
    assert.equal(await page.inputValue('#letter'), buildPrompt(l, null, IN_EFFECT));
    await nextTurn(page);
    assert.equal(await savedLead(page, l), undefined);
    await closePage(page);
  });

  it('"Website neu analysieren" asks again and replaces the cache; without website nothing is asked', async () => {
    const old = analysis({ title: 'Alt' });
    const fresh = analysis({ title: 'Neu' });
    const withSite = lead({ name: 'Mit Website', website: SITE, siteInfo: old });
    const without = lead({ name: 'Ohne Website', website: '', siteInfo: old });
    const page = await open([withSite, without], { analyze_site: { value: fresh } });
    await openPrompt(page, withSite);
    await statusIs(page, `${words(withSite, old)} Wörter, mit Analyse der alten Website.`);
    assert.match(await page.inputValue('#letter'), /Seitentitel: „Alt“/);
    assert.equal((await calls(page, 'analyze_site')).length, 0);

    await page.click('#prompt-redo');
    await statusIs(page, `${words(withSite, fresh)} Wörter, mit Analyse der alten Website.`);
    assert.match(await page.inputValue('#letter'), /Seitentitel: „Neu“/);
    assert.equal((await calls(page, 'analyze_site')).length, 1);
    await nextTurn(page);
    assert.deepEqual((await savedLead(page, withSite)).siteInfo, fresh);

    await page.click('#letter-back');
    await openPrompt(page, without);
    await page.click('#prompt-redo');
    await statusIs(page, `${words(without, null)} Wörter.`);
    assert.match(await page.inputValue('#letter'), /Der Betrieb hat bisher keine eigene Website/);
    assert.equal((await calls(page, 'analyze_site')).length, 1);
    await nextTurn(page);
    assert.deepEqual((await savedLead(page, without)).siteInfo, old);
    await closePage(page);
  });

  it('a late answer is cached on the current record but leaves another mode alone', async () => {
    const l = lead({ name: 'Spät', website: SITE, status: 'neu' });
    const page = await open([l], { analyze_site: { hold: true } });
    await openPrompt(page, l);
    await page.click('#letter-back');
    // A status change meanwhile replaces the record.
    await page.locator(`#lead-list [data-id="${l.id}"] [data-f="status"]`).selectOption('geprueft');
    await page.click(`#lead-list [data-id="${l.id}"] [data-letter]`);
    const letter = await page.inputValue('#letter');
    const site = analysis();
    await nextTurn(page);
    const savesBefore = (await calls(page, 'save_state')).length;
    await page.evaluate((a) => window.__fake.resolve('analyze_site', a), site);
    await page.waitForFunction((n) => window.__fake.count('save_state') > n, savesBefore);
    const stored = await savedLead(page, l);
    assert.deepEqual([stored.status, stored.siteInfo], ['geprueft', site]);
    assert.equal(await page.inputValue('#letter'), letter);
    assert.equal(await text(page, '#compose-status'), '');
    assert.equal(await page.getAttribute('#view-letter', 'data-mode'), 'letter');
    await closePage(page);
  });

  it('"Prompt kopieren" copies the text area', async () => {
    const l = lead({ name: 'Kopie', website: '' });
    const page = await open([l]);
    await stubClipboard(page);
    await openPrompt(page, l);
    await page.click('#prompt-copy');
    await page.waitForFunction(() => document.querySelector('#prompt-copy').textContent === 'Kopiert');
    assert.deepEqual(await clipboard(page), [buildPrompt(l, null, IN_EFFECT)]);
    await closePage(page);
  });
});
