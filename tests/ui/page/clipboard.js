// A recording clipboard inside the page; a refusing one rejects like a denied permission.
export async function stubClipboard(page, works = true) {
  await page.evaluate((ok) => {
    window.__clip = [];
    window.__clipAsked = 0;
    navigator.clipboard.writeText = (text) => {
      window.__clipAsked += 1;
      if (!ok) return Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
      window.__clip.push(text);
      return Promise.resolve();
    };
    // Items whose text is still a promise: written once it arrives, not at all when it rejects.
    navigator.clipboard.write = async (items) => {
      window.__clipAsked += 1;
      if (!ok) throw new DOMException('Write permission denied.', 'NotAllowedError');
      const texts = [];
      for (const item of items) texts.push(await (await item.getType('text/plain')).text());
      window.__clip.push(...texts);
    };
  }, works);
}

export const clipboard = (page) => page.evaluate(() => window.__clip);
// How often the page asked to write, whether or not anything was written.
export const clipboardAsked = (page) => page.evaluate(() => window.__clipAsked);

// Counts window.print() instead of opening a dialog.
export async function stubPrint(page) {
  await page.evaluate(() => {
    window.__printed = 0;
    window.print = () => { window.__printed += 1; };
  });
}

export const printed = (page) => page.evaluate(() => window.__printed);
