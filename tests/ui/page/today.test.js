// The Today view on a fixed day: Saturday, 28 March 2026, in Europe/Berlin.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, nextTurn, calls, text } from './browser.js';
import { lead, byId } from './fixtures.js';

const NOW = new Date('2026-03-28T10:00:00+01:00');

describe('Today view', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const open = (leads, settings = {}) => openPage(env, {
    fixedTime: NOW,
    answers: { load_state: { value: { leads: byId(leads), settings } } },
  });
  const rowIds = (page) => page.locator('#due-list [data-id]').evaluateAll((rows) => rows.map((r) => r.dataset.id));
  const actions = (page, id) => page.locator(`[data-id="${id}"] .actions > *`).allInnerTexts();

  it('draws goal, due leads in order, reminder and pipeline', async () => {
    const offer = lead({ name: 'Offen', status: 'angebot', follow: '2026-04-01' });
    const checked = lead({ name: 'Geprüft', status: 'geprueft', follow: '2026-03-25', score: 90, note: 'Inhaber ab 9 Uhr' });
    const letterHigh = lead({ name: 'Brief hoch', status: 'brief', follow: '2026-03-27', score: 90 });
    const letterLow = lead({ name: 'Brief niedrig', status: 'brief', follow: '2026-03-27', score: 70 });
    const letterNone = lead({ name: 'Brief ohne', status: 'brief', follow: '2026-03-27', score: null });
    const customerDue = lead({ name: 'Kundin', status: 'kunde', follow: '2026-03-28', wonAt: '2026-03-02', mailOk: true, email: 'a@b.de' });
    const customer = lead({ name: 'Kunde', status: 'kunde', wonAt: '2026-03-10', price: '1200', care: '29' });
    const fresh = lead({ name: 'Neu', status: 'neu' });
    const page = await open([offer, letterNone, letterLow, checked, customerDue, letterHigh, customer, fresh]);

    assert.equal(await text(page, '#today-date'), 'Samstag, 28. März');
    assert.equal(await text(page, '#goal .goal-line'), '2 von 6 Kunden im März');
    assert.deepEqual(await page.locator('#goal .goal-bar > *').evaluateAll((cells) => cells.map((c) => c.className)),
      ['on', 'on', '', '', '', '']);
    assert.equal(await page.getAttribute('#goal .goal-bar', 'aria-label'), '2 von 6 Kunden');
    assert.equal(await text(page, '#goal .goal-meta'), 'Umsatz März 2.000 € · Pflege-Abos 1 (29 € im Monat) · offene Angebote 1');
    assert.deepEqual(await page.locator('#goal .goal-meta strong').allInnerTexts(), ['2.000 €', '1', '1']);

    assert.equal(await text(page, '#due-title'), 'Fällig (5)');
    assert.equal(await text(page, '#due-count'), '5');
    assert.equal(await page.locator('#due-empty').isHidden(), true);
    assert.deepEqual(await rowIds(page), [checked.id, letterHigh.id, letterLow.id, letterNone.id, customerDue.id]);

    const reminder = page.locator('#due-list li').first();
    assert.equal(await reminder.locator('h3').innerText(), 'Ein neuer Lead wartet auf Prüfung');
    // A count of leads, drawn apart from the score circles of the rows below.
    assert.equal(await reminder.locator('.tally').innerText(), '1');
    assert.equal(await reminder.locator('.score').count(), 0);
    assert.notEqual(await reminder.locator('.tally').evaluate((el) => getComputedStyle(el).borderRadius), '50%');

    const checkedRow = page.locator(`[data-id="${checked.id}"]`);
    assert.equal(await checkedRow.locator('.meta').first().innerText(),
      'Tischlerei · ' + checked.address + ' · ' + String(checked.km).replace('.', ',') + ' km · Chance bestätigt, seit 3 Tagen fällig');
    assert.equal(await checkedRow.locator('.overdue').innerText(), 'seit 3 Tagen fällig');
    assert.equal(await checkedRow.locator('.next').innerText(), 'Brief schicken oder vorbeigehen');
    assert.equal(await checkedRow.locator('.meta', { hasText: 'Notiz' }).innerText(), 'Notiz: Inhaber ab 9 Uhr');
    assert.deepEqual(await actions(page, checked.id),
      ['Brief verschickt', 'Brief schreiben', 'Claude-Prompt für Vorschau', 'In 2 Tagen', 'Gespräch geführt', 'Maps']);
    assert.equal(await checkedRow.locator('.actions > :first-child').getAttribute('class'), 'btn brand');
    assert.equal(await checkedRow.locator('.actions a').getAttribute('data-ext'), '');

    assert.equal(await page.locator(`[data-id="${letterHigh.id}"] .overdue`).innerText(), 'seit 1 Tag fällig');
    assert.deepEqual(await actions(page, letterHigh.id), ['Gespräch geführt', 'Brief schreiben', 'In 2 Tagen', 'Kein Interesse', 'Maps']);
    // No audit runs for it: the lead does not claim to be checked.
    assert.equal(await page.locator(`[data-id="${letterNone.id}"] .score`).innerText(), '–');

    const customerRow = page.locator(`[data-id="${customerDue.id}"]`);
    assert.match(await customerRow.locator('.meta').first().innerText(), /· Kunde, heute$/);
    assert.equal(await customerRow.locator('.overdue').count(), 0);
    assert.deepEqual(await actions(page, customerDue.id), ['E-Mail schreiben', 'In 2 Tagen', 'Maps']);

    assert.deepEqual(await page.locator('#pipeline button').evaluateAll((bs) => bs.map((b) => [b.dataset.goto, b.innerText.replace(/\s+/g, ' ')])), [
      ['neu', '1 Neu'], ['geprueft', '1 Chance bestätigt'], ['brief', '3 Brief verschickt'],
      ['besucht', '0 Gespräch geführt'], ['angebot', '1 Angebot verschickt'], ['kunde', '2 Kunde'],
    ]);
    await closePage(page);
  });

  it('a move sets the status, saves once and redraws', async () => {
    const checked = lead({ status: 'geprueft', follow: '2026-03-28' });
    const page = await open([checked]);
    await page.locator(`[data-id="${checked.id}"] [data-move="brief"]`).click();
    await nextTurn(page);
    const saves = await calls(page, 'save_state');
    assert.equal(saves.length, 1);
    const moved = saves[0].args.data.leads[checked.id];
    assert.equal(moved.status, 'brief');
    assert.equal(moved.follow, '2026-04-04');
    assert.equal(moved.updated, NOW.getTime());
    assert.equal(await page.locator('#due-list [data-id]').count(), 0);
    assert.equal(await page.locator('#due-empty').isVisible(), true);
    assert.equal(await text(page, '#due-title'), 'Fällig');
    assert.equal(await page.locator('#due-count').isHidden(), true);
    await closePage(page);
  });

  it('"In 2 Tagen" moves only the follow-up day', async () => {
    const letter = lead({ status: 'brief', follow: '2026-03-20', updated: 5 });
    const page = await open([letter]);
    await page.locator(`[data-id="${letter.id}"] [data-later]`).click();
    await nextTurn(page);
    const saved = (await calls(page, 'save_state'))[0].args.data.leads[letter.id];
    assert.deepEqual([saved.status, saved.follow, saved.updated], ['brief', '2026-03-30', 5]);
    assert.equal(await page.locator('#due-list [data-id]').count(), 0);
    await closePage(page);
  });

  it('pipeline cards and "Jetzt prüfen" open the lead list', async () => {
    const page = await open([lead({ status: 'neu' }), lead({ status: 'kunde', wonAt: '2026-01-01' })]);
    await page.click('#pipeline [data-goto="kunde"]');
    assert.equal(await page.locator('#view-leads').isVisible(), true);
    assert.equal(await page.getAttribute('[data-view="leads"]', 'aria-current'), 'page');
    await page.click('[data-view="today"]');
    assert.equal(await page.locator('#view-today').isVisible(), true);
    await page.click('[data-goto="neu"]:has-text("Jetzt prüfen")');
    assert.equal(await page.locator('#view-leads').isVisible(), true);
    assert.equal((await calls(page, 'save_state')).length, 0);
    await closePage(page);
  });

  it('empty block, reminder alone, and a goal exceeded', async () => {
    let page = await open([lead({ status: 'nein' })]);
    assert.equal(await page.locator('#due-empty').isVisible(), true);
    assert.equal(await text(page, '#due-empty p'), 'Heute ist nichts fällig.');
    await page.click('#due-empty [data-view="search"]');
    assert.equal(await page.locator('#view-search').isVisible(), true);
    await closePage(page);

    page = await open([lead({ status: 'neu' }), lead({ status: 'neu' })]);
    assert.equal(await page.locator('#due-empty').isHidden(), true);
    assert.equal(await text(page, '#due-list h3'), '2 neue Leads warten auf Prüfung');
    await closePage(page);

    const won = Array.from({ length: 8 }, () => lead({ status: 'kunde', wonAt: '2026-03-05' }));
    page = await open(won, { goal: '6', price: '' });
    assert.equal(await page.locator('#goal .goal-bar > .on').count(), 6);
    assert.equal(await page.locator('#goal .goal-bar > *').count(), 6);
    assert.equal(await text(page, '#goal .goal-line'), '8 von 6 Kunden im März');
    assert.match(await text(page, '#goal .goal-meta'), /^Umsatz März 6.400 €/);
    await closePage(page);
  });
});
