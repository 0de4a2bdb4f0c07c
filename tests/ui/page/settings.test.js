// The settings form: its checks, what it stores, its message, and the data folder.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, closePage, calls, text, DATA_PATH } from './browser.js';

describe('settings view', () => {
  let env;
  before(async () => { env = await launch(); });
  after(async () => { await env.close(); });

  const openSettings = async (options = {}) => {
    const page = await openPage(env, options);
    await page.click('[data-view="settings"]');
    return page;
  };
  const saveButton = (page) => page.locator('#settings-form button[type="submit"]');

  it('refuses values that fail the form\'s own checks with a German message of the field\'s rule, and stores nothing', async () => {
    const cases = [
      ['#s-goal', '0', 'Bitte eine ganze Zahl ab 1 eingeben, z. B. 6.'],
      ['#s-goal', '2.5', 'Bitte eine ganze Zahl ab 1 eingeben, z. B. 2 oder 3.'],
      ['#s-price', '825', 'Bitte einen Betrag in Schritten von 50 € ab 0 € eingeben, z. B. 800 € oder 850 €.'],
      ['#s-price', '-50', 'Bitte einen Betrag in Schritten von 50 € ab 0 € eingeben, z. B. 800 €.'],
      ['#s-care', '12.5', 'Bitte einen ganzen Betrag ab 0 € eingeben, z. B. 12 € oder 13 €.'],
      ['#s-care', '-1', 'Bitte einen ganzen Betrag ab 0 € eingeben, z. B. 29 €.'],
      ['#s-email', 'kein-at-zeichen', 'Bitte eine gültige E-Mail-Adresse eingeben, z. B. name@beispiel.de.'],
    ];
    const page = await openSettings();
    for (const [field, value, message] of cases) {
      await page.fill(field, value);
      await saveButton(page).click();
      assert.equal(await page.locator(field).evaluate((el) => el.matches(':invalid')), true, `${field} = ${value}`);
      assert.equal(await page.locator(field).evaluate((el) => el.validationMessage), message, `${field} = ${value}`);
      assert.equal(await text(page, '#settings-status'), '', `${field} = ${value}`);
      await page.evaluate((s) => { document.querySelector(s).value = document.querySelector(s).defaultValue; }, field);
      await page.fill(field, '');
    }
    assert.equal((await calls(page, 'save_state')).length, 0);
    await closePage(page);
  });

  it('stores every field as its text, empty ones included, and fills an empty place', async () => {
    const page = await openSettings({ clock: true });
    const typed = {
      '#s-name': ' Jana Beispiel ', '#s-phone': '0521 123456', '#s-street': 'Lindenweg 3', '#s-email': 'jana@example.de',
      '#s-city': '33602 Bielefeld', '#s-web': '', '#s-home': 'Brackwede', '#s-goal': '4', '#s-price': '', '#s-care': '0',
    };
    for (const [field, value] of Object.entries(typed)) await page.fill(field, value);
    await saveButton(page).click();
    const saves = await calls(page, 'save_state');
    assert.equal(saves.length, 1);
    assert.deepEqual(saves[0].args.data.settings, {
      name: ' Jana Beispiel ', phone: '0521 123456', street: 'Lindenweg 3', email: 'jana@example.de', city: '33602 Bielefeld',
      web: '', home: 'Brackwede', goal: '4', price: '', care: '0',
    });
    assert.equal(await text(page, '#settings-status'), 'Gespeichert.');
    assert.equal(await page.locator('#settings-status').evaluate((el) => el.classList.contains('error')), false);
    assert.equal(await page.inputValue('#place'), 'Brackwede');
    // The emptied portfolio keeps the default only as its placeholder.
    assert.equal(await page.getAttribute('#s-web', 'placeholder'), 'welm.pemko.de/betriebe');

    // A place already typed stays; Enter in a field saves too.
    await page.evaluate(() => { document.querySelector('#place').value = 'Gütersloh'; });
    await page.fill('#s-home', 'Sennestadt');
    await page.press('#s-home', 'Enter');
    assert.equal((await calls(page, 'save_state')).length, 2);
    assert.equal(await page.inputValue('#place'), 'Gütersloh');

    // Other views read the saved settings the next time they are drawn.
    await page.click('[data-view="today"]');
    assert.equal(await text(page, '#goal .goal-line'), '0 von 4 Kunden im März');
    await closePage(page);
  });

  it('clears "Gespeichert." 2.5 s after each save, whatever the line shows then', async () => {
    const page = await openSettings({ clock: true });
    await saveButton(page).click();
    await page.clock.runFor(1000);
    await saveButton(page).click();
    assert.equal(await text(page, '#settings-status'), 'Gespeichert.');
    await page.clock.runFor(1499);
    assert.equal(await text(page, '#settings-status'), 'Gespeichert.');
    await page.clock.runFor(1);
    assert.equal(await text(page, '#settings-status'), '', 'the first save\'s clearing');
    await closePage(page);
  });

  it('"Ordner öffnen" shows the data file in its folder; a failure stays silent', async () => {
    const stored = { load_state: { value: { settings: { name: 'Jana' } } } };
    let page = await openSettings({ answers: stored });
    assert.equal(await text(page, '#data-path'), DATA_PATH);
    await page.click('#open-data');
    await page.waitForFunction(() => window.__fake.revealed.length > 0);
    assert.deepEqual(await page.evaluate(() => window.__fake.revealed), [DATA_PATH]);
    await closePage(page);

    page = await openSettings({
      answers: { ...stored, data_file: { reject: 'kein Pfad' } },
      shell: { reveal: { reject: 'Pfad muss absolut sein' } },
    });
    await page.click('#open-data');
    await page.waitForFunction(() => window.__fake.revealed.length > 0);
    assert.deepEqual(await page.evaluate(() => window.__fake.revealed), ['']);
    assert.equal(await text(page, '#settings-status'), '');
    await closePage(page);
  });

  it('takes an address with an international domain as typed', async () => {
    const page = await openSettings();
    await page.fill('#s-email', 'max@müller-web.de');
    await saveButton(page).click();
    assert.equal(await text(page, '#settings-status'), 'Gespeichert.');
    assert.equal((await calls(page, 'save_state'))[0].args.data.settings.email, 'max@müller-web.de');
    // Blanks around it are no part of it; a malformed one stops the form with a German message.
    await page.fill('#s-email', ' jana@example.de ');
    await saveButton(page).click();
    assert.equal((await calls(page, 'save_state'))[1].args.data.settings.email, 'jana@example.de');
    await page.fill('#s-email', 'max@müller web.de');
    await saveButton(page).click();
    assert.equal((await calls(page, 'save_state')).length, 2);
    assert.match(await page.locator('#s-email').evaluate((el) => el.validationMessage), /^Bitte eine gültige E-Mail-Adresse/);
    await closePage(page);
  });
});
