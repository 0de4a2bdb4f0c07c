// A recording clipboard inside the page; a refusing one rejects like a denied permission.
export async function stubClipboard(page, works = true) {
  await page.evaluate((ok) => {
    window.__clip = [];
    navigator.clipboard.writeText = (text) => {
      if (!ok) return Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
      window.__clip.push(text);
      return Promise.resolve();
    };
  }, works);
}

export const clipboard = (page) => page.evaluate(() => window.__clip);

// Counts window.print() instead of opening a dialog.
export async function stubPrint(page) {
  await page.evaluate(() => {
    window.__printed = 0;
    window.print = () => { window.__printed += 1; };
  });
}

export const printed = (page) => page.evaluate(() => window.__printed);
