// The lead list on a fixed day (Saturday, 28 March 2026, Europe/Berlin): filters, rows,
// editing, removing, the selection with route, letters and bulk status, and the CSV export.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, nextTurn, calls, text } from './browser.js';
import { lead, byId } from './fixtures.js';
import { stubClipboard, clipboard, clipboardAsked, stubPrint, printed } from './clipboard.js';
import { toCsv, letterText } from '../../../ui/flow.js';

const NOW = new Date('2026-03-28T10:00:00+01:00');

describe('lead list', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const open = async (leads, { settings = {}, answers = {}, within = env } = {}) => {
    // A window tall enough that every row of these small lists is on screen.
    const page = await openPage(within, {
      fixedTime: NOW,
      viewport: { width: 1320, height: 3000 },
      answers: { load_state: { value: { leads: byId(leads), settings } }, ...answers },
    });
    await page.click('.side [data-view="leads"]');
    return page;
  };
  const rowNames = (page) => page.locator('#lead-list [data-id] h3').allInnerTexts();
  const row = (page, l) => page.locator(`#lead-list [data-id="${l.id}"]`);
  const tick = (page, l) => row(page, l).locator('[data-sel]').check();
  const lastSaved = async (page) => (await calls(page, 'save_state')).at(-1).args.data;
  const isError = async (page, selector) => /\berror\b/.test(await page.getAttribute(selector, 'class'));

  it('filters with counts, the query and the order by follow-up day and score', async () => {
    const nextWeek = lead({ name: 'Bäckerei Korn', type: 'Bäckerei', status: 'neu', follow: '2026-04-03', score: 50, address: 'Markt 1, 33602 Bielefeld' });
    const tomorrow = lead({ name: 'Brief morgen', status: 'brief', follow: '2026-03-29', score: 40 });
    const high = lead({ name: 'Ohne Tag hoch', status: 'geprueft', follow: '', score: 90 });
    const unscored = lead({ name: 'Ohne Tag ohne Score', status: 'besucht', follow: '', score: null });
    const low = lead({ name: 'Ohne Tag niedrig', status: 'neu', follow: '', score: 70 });
    const sameLow = lead({ name: 'Ohne Tag niedrig zwei', status: 'neu', follow: '', score: 70, address: '', city: 'Gütersloh', place: 'Gütersloh' });
    const customer = lead({ name: 'Kunde', status: 'kunde', wonAt: '2026-03-01' });
    const no = lead({ name: 'Nein', status: 'nein' });
    const page = await open([nextWeek, unscored, low, customer, tomorrow, high, no, sameLow]);

    assert.deepEqual(await page.locator('#status-filters button').evaluateAll((bs) => bs.map((b) => [
      b.dataset.filter, b.innerText.replace(/\s+/g, ' '), b.getAttribute('aria-pressed')])), [
      ['aktiv', 'Aktiv 6', 'true'], ['neu', 'Neu 3', 'false'], ['geprueft', 'Chance bestätigt 1', 'false'],
      ['brief', 'Brief verschickt 1', 'false'], ['besucht', 'Gespräch geführt 1', 'false'],
      ['angebot', 'Angebot verschickt 0', 'false'], ['kunde', 'Kunde 1', 'false'], ['nein', 'Kein Interesse 1', 'false'],
    ]);
    assert.deepEqual(await rowNames(page),
      ['Brief morgen', 'Bäckerei Korn', 'Ohne Tag hoch', 'Ohne Tag niedrig', 'Ohne Tag niedrig zwei', 'Ohne Tag ohne Score']);
    assert.equal(await page.locator('#leads-empty').isHidden(), true);
    assert.equal(await page.locator('#csv-btn').isDisabled(), false);

    // The query searches name, address and trade label; the counts ignore it.
    const cases = [['BÄCKEREI', ['Bäckerei Korn']], ['markt 1', ['Bäckerei Korn']], ['  morgen ', ['Brief morgen']],
      ['gütersloh', []], ['', null]];
    for (const [q, names] of cases) {
      await page.fill('#lead-q', q);
      if (names === null) {
        assert.equal((await rowNames(page)).length, 6, 'empty query lists all');
        continue;
      }
      assert.deepEqual(await rowNames(page), names, q);
      assert.equal(await text(page, '#status-filters [data-filter="aktiv"]'), 'Aktiv 6', q);
      if (names.length === 0) assert.equal(await text(page, '#lead-list'), 'Keine Leads in dieser Ansicht.');
    }

    await page.click('#status-filters [data-filter="kunde"]');
    assert.deepEqual(await rowNames(page), ['Kunde']);
    assert.equal(await page.getAttribute('#status-filters [data-filter="kunde"]', 'aria-pressed'), 'true');
    assert.equal(await page.getAttribute('#status-filters [data-filter="aktiv"]', 'aria-pressed'), 'false');
    await page.click('#status-filters [data-filter="angebot"]');
    assert.equal(await text(page, '#lead-list'), 'Keine Leads in dieser Ansicht.');
    assert.equal((await calls(page, 'save_state')).length, 0);
    await closePage(page);
  });

  it('draws each row: check box, meta with phone, next step, edit fields, actions', async () => {
    const evil = lead({ name: '<img src=x onerror="window.__hacked=1">"Bau"', phone: '0521 12 34', status: 'geprueft', follow: '2026-03-27',
      note: '</textarea><b>fett</b>', email: '"x"@y.de', reasons: ['<i>kaputt</i>'] });
    const customer = lead({ name: 'Kundin', status: 'kunde', wonAt: '2026-03-01', price: '1500', care: '', mailOk: true, email: 'k@kundin.de' });
    const later = lead({ name: 'Später', status: 'brief', follow: '2026-04-01', price: 'viel' });
    const page = await open([evil, customer, later], { settings: { price: '900' } });
    await page.click('#status-filters [data-filter="aktiv"]');

    const evilRow = row(page, evil);
    assert.equal(await evilRow.locator('h3').innerText(), evil.name);
    assert.equal(await evilRow.locator('[data-sel]').getAttribute('aria-label'), `${evil.name} auswählen`);
    assert.equal(await evilRow.locator('.meta a').getAttribute('href'), 'tel:05211234');
    assert.equal(await evilRow.locator('.meta a').getAttribute('data-ext'), '');
    assert.match(await evilRow.locator('.meta').innerText(), / · 0521 12 34$/);
    assert.equal(await evilRow.locator('.reasons li').innerText(), '<i>kaputt</i>');
    assert.equal(await evilRow.locator('.next').innerText(), 'Fällig: Brief schicken oder vorbeigehen');
    assert.match(await evilRow.locator('.next').getAttribute('class'), /\boverdue\b/);
    assert.equal(await evilRow.locator('[data-f="note"]').inputValue(), evil.note);
    assert.equal(await evilRow.locator('[data-f="email"]').inputValue(), evil.email);
    assert.equal(await page.evaluate(() => window.__hacked), undefined);
    assert.equal(await page.locator('#lead-list b, #lead-list i, #lead-list img').count(), 0);

    assert.deepEqual(await evilRow.locator('[data-f]').evaluateAll((cs) => cs.map((c) => c.dataset.f)),
      ['status', 'follow', 'email', 'mailOk', 'note']);
    assert.equal(await evilRow.locator('[data-f="status"]').inputValue(), 'geprueft');
    assert.equal(await evilRow.locator('[data-f="follow"]').inputValue(), '2026-03-27');
    assert.deepEqual(await evilRow.locator('.actions > *').allInnerTexts(),
      ['Brief schreiben', 'E-Mail schreiben', 'Claude-Prompt', 'Google prüfen', 'Maps', 'Entfernen']);
    const mail = evilRow.locator('[data-mail]');
    assert.equal(await mail.isDisabled(), true);
    assert.equal(await mail.getAttribute('title'), 'Erst E-Mail eintragen und „E-Mail-Kontakt erlaubt“ ankreuzen (§ 7 UWG)');
    assert.match(await evilRow.locator('[data-remove]').getAttribute('class'), /\bdanger\b/);

    const laterRow = row(page, later);
    assert.equal(await laterRow.locator('.next').innerText(), 'Nächster Schritt: Nachfassen: kurz vorbeigehen');
    assert.equal(await laterRow.locator('.overdue').count(), 0);
    assert.equal(await laterRow.locator('[data-f="price"]').count(), 0);

    await page.click('#status-filters [data-filter="kunde"]');
    const customerRow = row(page, customer);
    assert.equal(await customerRow.locator('.next').count(), 0);
    assert.deepEqual(await customerRow.locator('[data-f]').evaluateAll((cs) => cs.map((c) => c.dataset.f)),
      ['status', 'follow', 'price', 'care', 'email', 'mailOk', 'note']);
    assert.equal(await customerRow.locator('[data-f="price"]').inputValue(), '1500');
    assert.equal(await customerRow.locator('[data-f="price"]').getAttribute('placeholder'), '900');
    assert.equal(await customerRow.locator('[data-f="care"]').getAttribute('placeholder'), '0');
    assert.equal(await customerRow.locator('[data-mail]').isDisabled(), false);
    await closePage(page);
  });

  it('without leads: the empty note, no rows, no CSV', async () => {
    const page = await open([]);
    assert.equal(await page.locator('#leads-empty').isVisible(), true);
    assert.equal(await page.locator('#lead-list > *').count(), 0);
    assert.equal(await page.locator('#csv-btn').isDisabled(), true);
    assert.equal(await page.locator('#selbar').isHidden(), true);
    await closePage(page);
  });

  it('edits in place: status through the pipeline, fields trimmed, mail button follows consent', async () => {
    const l = lead({ name: 'Bearbeiten', status: 'angebot', follow: '2026-03-30', updated: 7 });
    const page = await open([l]);

    await row(page, l).locator('[data-f="status"]').selectOption('kunde');
    await nextTurn(page);
    let saved = (await lastSaved(page)).leads[l.id];
    assert.deepEqual([saved.status, saved.wonAt, saved.follow, saved.updated], ['kunde', '2026-03-28', '', NOW.getTime()]);
    // A customer leaves the active filter.
    assert.equal(await row(page, l).count(), 0);
    await page.click('#status-filters [data-filter="kunde"]');
    await row(page, l).locator('[data-f="price"]').fill(' 1500 ');
    await row(page, l).locator('[data-f="price"]').blur();
    await nextTurn(page);
    assert.equal((await lastSaved(page)).leads[l.id].price, '1500');

    await row(page, l).locator('[data-f="status"]').selectOption('angebot');
    await page.click('#status-filters [data-filter="angebot"]');
    assert.equal(await row(page, l).locator('[data-f="price"]').count(), 0);
    await nextTurn(page);
    saved = (await lastSaved(page)).leads[l.id];
    assert.deepEqual([saved.status, saved.wonAt, saved.follow], ['angebot', '', '2026-04-02']);

    const edits = [['note', '  Inhaber ab 9 Uhr  ', 'Inhaber ab 9 Uhr'], ['email', ' info@bearbeiten.de ', 'info@bearbeiten.de']];
    for (const [field, typed, stored] of edits) {
      await row(page, l).locator(`[data-f="${field}"]`).fill(typed);
      await row(page, l).locator(`[data-f="${field}"]`).blur();
      await nextTurn(page);
      assert.equal((await lastSaved(page)).leads[l.id][field], stored, field);
    }
    await row(page, l).locator('[data-f="follow"]').fill('2026-04-10');
    await nextTurn(page);
    assert.equal((await lastSaved(page)).leads[l.id].follow, '2026-04-10');
    assert.equal(await row(page, l).locator('[data-mail]').isDisabled(), true);
    await row(page, l).locator('[data-f="mailOk"]').check();
    await nextTurn(page);
    assert.equal((await lastSaved(page)).leads[l.id].mailOk, true);
    assert.equal(await row(page, l).locator('[data-mail]').isDisabled(), false);
    await row(page, l).locator('[data-f="email"]').fill('');
    await row(page, l).locator('[data-f="email"]').blur();
    assert.equal(await row(page, l).locator('[data-mail]').isDisabled(), true);
    await closePage(page);
  });

  it('"Entfernen" arms for 3000 ms; a second click removes the lead', async () => {
    const keep = lead({ name: 'Bleibt' });
    const gone = lead({ name: 'Weg' });
    // The clock belongs to the browser context: a paused one gets a context of its own.
    const own = await launch();
    try {
      await removeWithin(own, keep, gone);
    } finally {
      await own.close();
    }
  });

  async function removeWithin(own, keep, gone) {
    const page = await open([keep, gone], { within: own });
    await page.clock.install();
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    const remove = (l) => row(page, l).locator('[data-remove]');

    await tick(page, gone);
    await remove(gone).click();
    assert.equal(await remove(gone).innerText(), 'Wirklich entfernen?');
    await page.clock.runFor(2999);
    assert.equal(await remove(gone).innerText(), 'Wirklich entfernen?');
    await page.clock.runFor(1);
    assert.equal(await remove(gone).innerText(), 'Entfernen');
    assert.equal((await calls(page, 'save_state')).length, 0);

    // A redraw in between gives an unarmed button.
    await remove(gone).click();
    await page.fill('#lead-q', 'e');
    assert.equal(await remove(gone).innerText(), 'Entfernen');
    await remove(gone).click();
    await remove(gone).click();
    await page.clock.runFor(1);
    assert.deepEqual(await rowNames(page), ['Bleibt']);
    assert.deepEqual(Object.keys((await lastSaved(page)).leads), [keep.id]);
    assert.equal(await page.locator('#selbar').isHidden(), true);
    assert.equal(await text(page, '#lead-count'), '1');
    await closePage(page);
  }

  it('selection bar: count, bulk status for hidden leads too, clearing', async () => {
    const a = lead({ name: 'A', status: 'neu' });
    const b = lead({ name: 'B', status: 'brief', follow: '2026-03-30' });
    const c = lead({ name: 'C', status: 'neu' });
    const page = await open([a, b, c]);
    assert.equal(await page.locator('#selbar').isHidden(), true);
    assert.deepEqual(await page.locator('#bulk-status option').evaluateAll((os) => os.map((o) => `${o.value}:${o.textContent}`)),
      [':Status setzen …', 'neu:Neu', 'geprueft:Chance bestätigt', 'brief:Brief verschickt', 'besucht:Gespräch geführt',
        'angebot:Angebot verschickt', 'kunde:Kunde', 'nein:Kein Interesse']);
    await tick(page, a);
    await tick(page, b);
    assert.equal(await text(page, '#sel-count'), '2 ausgewählt');
    assert.equal(await page.locator('#selbar').isVisible(), true);

    await page.click('#status-filters [data-filter="brief"]');
    assert.deepEqual(await rowNames(page), ['B']);
    assert.equal(await row(page, b).locator('[data-sel]').isChecked(), true);
    await page.selectOption('#bulk-status', 'besucht');
    await nextTurn(page);
    const saves = await calls(page, 'save_state');
    assert.equal(saves.length, 1);
    const stored = saves[0].args.data.leads;
    assert.deepEqual([stored[a.id].status, stored[a.id].follow, stored[b.id].status, stored[c.id].status],
      ['besucht', '2026-03-30', 'besucht', 'neu']);
    assert.equal(await page.inputValue('#bulk-status'), '');
    assert.equal(await text(page, '#sel-count'), '2 ausgewählt');

    await page.click('#sel-clear');
    assert.equal(await page.locator('#selbar').isHidden(), true);
    await page.click('#status-filters [data-filter="besucht"]');
    assert.equal(await page.locator('#lead-list [data-sel]:checked').count(), 0);
    await closePage(page);
  });

  it('route: more than 10 stops refused before any call; leads without coordinates left out', async () => {
    const many = Array.from({ length: 11 }, (_, i) => lead({ name: `Stopp ${i}`, lat: 52 + i / 100, lon: 8.5 }));
    let page = await open(many, { answers: { plan_route: { value: { order: [0], url: 'https://x/', km: 1 } } } });
    for (const l of many) await tick(page, l);
    await page.click('#route-btn');
    assert.equal(await text(page, '#leads-status'), 'Google Maps schafft per Link höchstens 10 Stopps. Wähle 1 ab.');
    assert.ok(await isError(page, '#leads-status'));
    assert.equal((await calls(page, 'plan_route')).length, 0);
    await closePage(page);

    // Two of eleven lack coordinates: nine stops, named in the visiting order.
    const mixed = many.map((l, i) => (i === 3 || i === 7 ? { ...l, lat: null, lon: null } : l));
    const url = 'https://www.google.com/maps/dir/?api=1&origin=52.000000,8.500000&destination=52.100000,8.500000&travelmode=driving';
    page = await open(mixed, {
      settings: { home: 'Bielefeld Mitte' },
      answers: { plan_route: { hold: true } },
    });
    for (const l of [...mixed].reverse()) await tick(page, l);
    await page.click('#route-btn');
    assert.equal(await text(page, '#leads-status'), 'Route wird geplant …');
    const [call] = await calls(page, 'plan_route');
    assert.equal(call.args.home, 'Bielefeld Mitte');
    const expected = [...mixed].reverse().filter((l) => l.lat !== null);
    assert.deepEqual(call.args.stops, expected.map((l) => [l.lat, l.lon]));
    await page.evaluate((u) => window.__fake.resolve('plan_route', { order: [8, 0, 1, 2, 3, 4, 5, 6, 7], url: u, km: 12.34 }), url);
    await page.waitForFunction(() => document.querySelector('#leads-status').textContent.startsWith('Route in'));
    const names = [8, 0, 1, 2, 3, 4, 5, 6, 7].map((i) => expected[i].name);
    assert.equal(await text(page, '#leads-status'), `Route in Google Maps geöffnet (12,3 km): ${names.join(' → ')}`);
    assert.equal(await isError(page, '#leads-status'), false);
    assert.deepEqual(await page.evaluate(() => window.__fake.opened), [url]);
    await closePage(page);
  });

  it('route: the errors of plan_route and of the opener are shown unchanged', async () => {
    const noCoords = lead({ name: 'Ohne Ort', lat: undefined, lon: undefined });
    const placed = lead({ name: 'Mit Ort' });
    let page = await open([noCoords], { answers: { plan_route: { reject: 'Keine Betriebe ausgewählt.' } } });
    await tick(page, noCoords);
    await page.click('#route-btn');
    await page.waitForFunction(() => document.querySelector('#leads-status').textContent !== 'Route wird geplant …');
    assert.equal(await text(page, '#leads-status'), 'Keine Betriebe ausgewählt.');
    assert.ok(await isError(page, '#leads-status'));
    assert.deepEqual((await calls(page, 'plan_route'))[0].args, { home: '', stops: [] });
    await closePage(page);

    page = await open([placed], { answers: { plan_route: { value: { order: [0], url: 'https://maps.example/dir', km: 0 } } } });
    await page.evaluate(() => window.__fake.failOpen('Link konnte nicht geöffnet werden'));
    await tick(page, placed);
    await page.click('#route-btn');
    await page.waitForFunction(() => document.querySelector('#leads-status').classList.contains('error'));
    assert.equal(await text(page, '#leads-status'), 'Link konnte nicht geöffnet werden');
    await closePage(page);
  });

  it('CSV: saved and shown in its folder; else the clipboard; else the export error', async () => {
    const leads = [lead({ name: 'Erster "Betrieb"', score: null }), lead({ name: 'Zweiter', status: 'nein', note: '=1+1' })];
    const path = '/home/nutzer/Downloads/leads-2026-03-28.csv';
    let page = await open(leads, { answers: { export_csv: { value: path } } });
    await page.click('#status-filters [data-filter="kunde"]');
    await page.click('#csv-btn');
    await page.waitForFunction(() => window.__fake.opened.length > 0);
    const [call] = await calls(page, 'export_csv');
    assert.equal(call.args.csv, toCsv(leads));
    assert.equal(await text(page, '#leads-status'), `Gespeichert: ${path}`);
    assert.deepEqual(await page.evaluate(() => window.__fake.opened), [path]);
    await closePage(page);

    const failing = { export_csv: { reject: 'CSV nicht gespeichert: Zugriff verweigert (os error 5)' } };
    const outcomes = [
      [true, 'CSV in die Zwischenablage kopiert – in Notizen oder Tabellen einfügen.', false],
      [false, 'CSV nicht gespeichert: Zugriff verweigert (os error 5)', true],
    ];
    for (const [works, message, error] of outcomes) {
      page = await open(leads, { answers: failing });
      await stubClipboard(page, works);
      await page.click('#csv-btn');
      await page.waitForFunction((m) => document.querySelector('#leads-status').textContent === m, message);
      assert.equal(await isError(page, '#leads-status'), error);
      assert.deepEqual(await clipboard(page), works ? [toCsv(leads)] : []);
      await closePage(page);
    }
  });

  it('CSV: the clipboard copy is asked for in the click itself, before the export answers', async () => {
    const leads = [lead({ name: 'Erster' })];
    for (const [outcome, copied] of [['reject', [toCsv(leads)]], ['resolve', []]]) {
      const page = await open(leads, { answers: { export_csv: { hold: true } } });
      await stubClipboard(page);
      await page.click('#csv-btn');
      await page.waitForFunction(() => window.__fake.held('export_csv') === 1);
      // The engine's permission to write ends with the click: asking later is refused in the real window.
      assert.equal(await clipboardAsked(page), 1, outcome);
      if (outcome === 'reject') await page.evaluate(() => window.__fake.reject('export_csv', 'CSV nicht gespeichert: x (os error 2)'));
      else await page.evaluate(() => window.__fake.resolve('export_csv', '/home/nutzer/Downloads/leads.csv'));
      await page.waitForFunction(() => document.querySelector('#leads-status').textContent !== '');
      assert.deepEqual(await clipboard(page), copied, outcome);
      assert.equal(await clipboardAsked(page), 1, outcome);
      await closePage(page);
    }
  });

  it('prints the selected letters, one page each, then marks them as sent', async () => {
    const settings = { name: 'Mara Winter', city: '33602 Bielefeld' };
    const first = lead({ name: 'Erster <b>Brief</b>', status: 'geprueft' });
    const second = lead({ name: 'Zweiter', status: 'besucht' });
    const removed = lead({ name: 'Dritter', status: 'neu' });
    const other = lead({ name: 'Nicht gewählt', status: 'neu' });
    const page = await open([first, second, removed, other], { settings });
    await stubPrint(page);
    for (const l of [second, removed, first]) await tick(page, l);
    await page.click('#print-many');
    assert.equal(await printed(page), 1);
    const pages = await page.locator('#print .page').evaluateAll((ps) => ps.map((p) => p.textContent));
    const inEffect = { price: 800, care: 29, goal: 6, web: 'welm.pemko.de/betriebe', home: '', ...settings };
    assert.deepEqual(pages, [second, removed, first].map((l) => letterText(l, inEffect, NOW)));
    assert.equal(await page.locator('#print b').count(), 0);
    assert.equal(await text(page, '#leads-status'), '3 Briefe an den Drucker geschickt. Alle als „Brief verschickt“ markieren');
    assert.equal(await page.getAttribute('#mark-sent', 'class'), 'link');

    await page.emulateMedia({ media: 'print' });
    const pdf = (await page.pdf({ format: 'A4' })).toString('latin1');
    assert.equal(pdf.match(/\/Type\s*\/Page[^s]/g).length, 3);
    await page.emulateMedia({ media: 'screen' });

    // A lead removed after printing stays removed.
    await row(page, removed).locator('[data-remove]').click();
    await row(page, removed).locator('[data-remove]').click();
    await page.click('#mark-sent');
    await nextTurn(page);
    assert.equal(await text(page, '#leads-status'), '3 Leads auf „Brief verschickt“ gesetzt, Wiedervorlage in 7 Tagen.');
    assert.equal(await page.locator('#mark-sent').count(), 0);
    const stored = (await lastSaved(page)).leads;
    assert.deepEqual(Object.keys(stored).sort(), [first.id, second.id, other.id].sort());
    for (const l of [first, second]) assert.deepEqual([stored[l.id].status, stored[l.id].follow], ['brief', '2026-04-04']);
    assert.equal(stored[other.id].status, 'neu');
    assert.equal(await page.locator('#selbar').isHidden(), true);
    await closePage(page);
  });
});
