// Scrolling through a list that draws only the rows on screen.
import assert from 'node:assert/strict';

// Lets the page draw the next frame (and the rows its scroll handler adds).
export const nextFrame = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => setTimeout(resolve, 0));
}));

// The keys (attribute `attr`, else the text) of the rows drawn in `list`, in page order.
export const drawnKeys = (page, list, attr) => page.evaluate(([selector, name]) => [
  ...document.querySelector(selector).children].map((row) => row.getAttribute(name) ?? row.textContent), [list, attr]);

export async function scrollTo(page, y) {
  await page.evaluate((top) => window.scrollTo(0, top), y);
  await nextFrame(page);
}

// Scrolls from the top to the end in steps of most of a screen. At every step the drawn rows
// must be one unbroken piece of `expected`, each row once; together they must cover all of it.
export async function scrollThrough(page, list, attr, expected) {
  await scrollTo(page, 0);
  const seen = new Set();
  let steps = 0;
  for (let last = -1; ; steps += 1) {
    const drawn = await drawnKeys(page, list, attr);
    assert.ok(drawn.length > 0, 'rows are drawn at every position');
    const first = expected.indexOf(drawn[0]);
    assert.deepEqual(drawn, expected.slice(first, first + drawn.length), `rows in order, each once, at step ${steps}`);
    for (const key of drawn) seen.add(key);
    const y = await page.evaluate(() => {
      window.scrollBy(0, Math.round(window.innerHeight * 0.8));
      return window.scrollY;
    });
    if (y === last) break;
    last = y;
    await nextFrame(page);
  }
  assert.deepEqual([...seen].sort(), [...expected].sort(), 'every row was drawn on the way');
  return steps;
}
