// The compose view in its letter and mail modes: opening, printing, copying, the mail link
// and "Als verschickt markieren", on Saturday, 28 March 2026 (Europe/Berlin).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, nextTurn, calls, text } from './browser.js';
import { lead, byId } from './fixtures.js';
import { stubClipboard, clipboard, stubPrint, printed } from './clipboard.js';
import { letterText, mailDraft, mailtoUrl } from '../../../ui/flow.js';

const NOW = new Date('2026-03-28T10:00:00+01:00');
const SETTINGS = { name: 'Mara Winter', street: 'Lindenweg 3', city: '33602 Bielefeld', phone: '0521 987654', email: 'mara@winter.de', web: 'winter.design' };
const IN_EFFECT = { price: 800, care: 29, goal: 6, home: '', ...SETTINGS };
const LONG_MS = 2000;

describe('letters and e-mail drafts', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const open = async (leads, within = env) => {
    const page = await openPage(within, {
      fixedTime: NOW,
      answers: { load_state: { value: { leads: byId(leads), settings: SETTINGS } } },
    });
    await page.click('.side [data-view="leads"]');
    return page;
  };
  const rowButton = (page, l, data) => page.locator(`#lead-list [data-id="${l.id}"] [${data}]`);
  const visibleIds = (page) => page.locator('#view-letter [id]').evaluateAll((els) => els
    .filter((el) => el.checkVisibility()).map((el) => el.id));
  const lastSaved = async (page) => (await calls(page, 'save_state')).at(-1).args.data;

  it('opens a letter: title, text, the letter controls; "Drucken" prints the edited text', async () => {
    const l = lead({ name: 'Tischlerei <Brandt>', reasons: ['Nicht fürs Handy gebaut'], website: 'http://brandt.de' });
    const page = await open([l]);
    await stubPrint(page);
    await rowButton(page, l, 'data-letter').click();
    assert.equal(await page.locator('#view-letter').isVisible(), true);
    assert.equal(await page.getAttribute('#view-letter', 'data-mode'), 'letter');
    assert.equal(await text(page, '#letter-title'), 'Brief an Tischlerei <Brandt>');
    assert.equal(await page.inputValue('#letter'), letterText(l, IN_EFFECT, NOW));
    assert.deepEqual(await visibleIds(page), ['letter-title', 'letter-back', 'letter', 'print-btn', 'copy-btn', 'sent-btn', 'compose-status']);
    assert.equal(await page.locator('.side [aria-current]').count(), 0);

    await page.fill('#letter', 'Geänderter <b>Brief</b>\n\n  eingerückt');
    await page.click('#print-btn');
    assert.equal(await printed(page), 1);
    assert.deepEqual(await page.locator('#print .page').evaluateAll((ps) => ps.map((p) => p.textContent)),
      ['Geänderter <b>Brief</b>\n\n  eingerückt']);

    await page.click('#letter-back');
    assert.equal(await page.locator('#view-leads').isVisible(), true);
    assert.equal((await calls(page, 'save_state')).length, 0);
    await closePage(page);
  });

  it('"Text kopieren": copied, or selected with a hint when the clipboard refuses; the label returns after 2 s', async () => {
    const l = lead({ name: 'Kopieren' });
    for (const [works, label] of [[true, 'Kopiert'], [false, 'Markiert – jetzt Strg+C']]) {
      // The clock belongs to the browser context: a paused one gets a context of its own.
      const own = await launch();
      try {
        const page = await open([l], own);
        await page.clock.install();
        await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
        await stubClipboard(page, works);
        await rowButton(page, l, 'data-letter').click();
        await page.click('#copy-btn');
        await page.waitForFunction((t) => document.querySelector('#copy-btn').textContent === t, label);
        assert.deepEqual(await clipboard(page), works ? [await page.inputValue('#letter')] : []);
        if (!works) {
          assert.deepEqual(await page.evaluate(() => {
            const area = document.querySelector('#letter');
            return [document.activeElement === area, area.selectionStart, area.selectionEnd === area.value.length];
          }), [true, 0, true]);
        }
        await page.clock.runFor(LONG_MS - 1);
        assert.equal(await text(page, '#copy-btn'), label);
        await page.clock.runFor(1);
        assert.equal(await text(page, '#copy-btn'), 'Text kopieren');
        await closePage(page);
      } finally {
        await own.close();
      }
    }
  });

  it('opens an e-mail with the kind of the status; another kind rewrites subject and text', async () => {
    const visited = lead({ name: 'Café Sonne', status: 'besucht', email: 'hallo@cafe-sonne.de', mailOk: true, price: '1200' });
    const page = await open([visited]);
    await rowButton(page, visited, 'data-mail').click();
    assert.equal(await page.getAttribute('#view-letter', 'data-mode'), 'mail');
    assert.equal(await text(page, '#letter-title'), 'E-Mail an Café Sonne');
    assert.deepEqual(await visibleIds(page),
      ['letter-title', 'letter-back', 'mail-to', 'mail-kind', 'mail-subject', 'letter', 'mail-open', 'copy-btn', 'sent-btn', 'compose-status']);
    assert.deepEqual(await page.locator('#mail-kind option').evaluateAll((os) => os.map((o) => `${o.value}:${o.textContent}`)),
      ['erst:Entwurf anbieten', 'angebot:Angebot schicken', 'nachfassen:Nachfragen']);
    assert.equal(await page.inputValue('#mail-to'), 'hallo@cafe-sonne.de');
    assert.equal(await page.inputValue('#mail-kind'), 'angebot');
    let draft = mailDraft(visited, IN_EFFECT, 'angebot');
    assert.deepEqual([await page.inputValue('#mail-subject'), await page.inputValue('#letter')], [draft.subject, draft.body]);

    await page.fill('#letter', 'verworfen');
    await page.selectOption('#mail-kind', 'nachfassen');
    draft = mailDraft(visited, IN_EFFECT, 'nachfassen');
    assert.deepEqual([await page.inputValue('#mail-subject'), await page.inputValue('#letter')], [draft.subject, draft.body]);
    await closePage(page);
  });

  it('"Im Mailprogramm öffnen": a short link opens as it is, a long one copies the body first, a refusal is named', async () => {
    const l = lead({ name: 'Mail', email: 'info@mail.de', mailOk: true });
    const cases = [
      { body: 'Kurz', copied: false, message: 'Mail im Mailprogramm geöffnet. Lesen, dann selbst senden.' },
      { body: 'ä'.repeat(400), copied: true, message: 'Mail geöffnet. Der Text liegt zusätzlich in der Zwischenablage, falls dein Mailprogramm ihn kürzt.' },
    ];
    for (const { body, copied, message } of cases) {
      const page = await open([l]);
      await stubClipboard(page);
      await rowButton(page, l, 'data-mail').click();
      await page.fill('#mail-to', '  info@mail.de ');
      await page.fill('#letter', body);
      await page.click('#mail-open');
      await page.waitForFunction((m) => document.querySelector('#compose-status').textContent === m, message);
      const url = mailtoUrl('info@mail.de', await page.inputValue('#mail-subject'), body);
      assert.equal(url.length > 1900, copied);
      assert.deepEqual(await page.evaluate(() => window.__fake.opened), [url]);
      assert.deepEqual(await clipboard(page), copied ? [body] : []);
      assert.equal(await page.getAttribute('#compose-status', 'class'), 'status');
      await closePage(page);
    }

    const page = await open([l]);
    await stubClipboard(page, false);
    await page.evaluate(() => window.__fake.failOpen('Kein Programm für mailto'));
    await rowButton(page, l, 'data-mail').click();
    await page.fill('#letter', 'x'.repeat(2000));
    await page.click('#mail-open');
    await page.waitForFunction(() => document.querySelector('#compose-status').classList.contains('error'));
    assert.equal(await text(page, '#compose-status'), 'Kein Mailprogramm gefunden (Kein Programm für mailto). Nutze „Text kopieren“.');
    assert.equal(await page.inputValue('#letter'), 'x'.repeat(2000));
    await closePage(page);
  });

  it('"Als verschickt markieren" moves the lead on and returns to where it came from', async () => {
    const cases = [
      { name: 'letter, new lead', fields: { status: 'neu' }, open: 'data-letter', expect: ['brief', '2026-04-04', ''] },
      { name: 'letter, visited lead', fields: { status: 'besucht', follow: '2026-03-20' }, open: 'data-letter', expect: ['besucht', '2026-04-04', ''], keepsUpdated: true },
      { name: 'offer mail to a customer', fields: { status: 'kunde', wonAt: '2026-03-02' }, open: 'data-mail', kind: 'angebot', expect: ['angebot', '2026-04-02', ''] },
      { name: 'follow-up mail', fields: { status: 'angebot', follow: '2026-03-20' }, open: 'data-mail', expect: ['angebot', '2026-04-02', ''], keepsUpdated: true },
      { name: 'first mail to a checked lead', fields: { status: 'geprueft' }, open: 'data-mail', expect: ['brief', '2026-04-04', ''] },
    ];
    for (const c of cases) {
      const l = lead({ email: 'a@b.de', mailOk: true, updated: 5, ...c.fields });
      const page = await open([l]);
      if (c.fields.status === 'kunde') await page.click('#status-filters [data-filter="kunde"]');
      await rowButton(page, l, c.open).click();
      if (c.kind) await page.selectOption('#mail-kind', c.kind);
      await page.click('#sent-btn');
      await nextTurn(page);
      const saved = (await lastSaved(page)).leads[l.id];
      assert.deepEqual([saved.status, saved.follow, saved.wonAt], c.expect, c.name);
      assert.equal(saved.updated, c.keepsUpdated ? 5 : NOW.getTime(), c.name);
      assert.equal(await page.locator('#view-leads').isVisible(), true, c.name);
      await closePage(page);
    }

    // From the Today view, back to the Today view.
    const due = lead({ name: 'Heute fällig', status: 'geprueft', follow: '2026-03-28' });
    const page = await openPage(env, { fixedTime: NOW, answers: { load_state: { value: { leads: byId([due]) } } } });
    await page.click(`#due-list [data-id="${due.id}"] [data-letter]`);
    await page.click('#sent-btn');
    assert.equal(await page.locator('#view-today').isVisible(), true);
    await nextTurn(page);
    assert.equal((await lastSaved(page)).leads[due.id].status, 'brief');
    await closePage(page);
  });
});
