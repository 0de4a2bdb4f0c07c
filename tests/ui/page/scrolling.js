// Scrolling through a list that draws only the rows on screen.
import assert from 'node:assert/strict';

// Lets the page draw the next frame (and the rows its scroll handler adds).
export const nextFrame = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => setTimeout(resolve, 0));
}));

// The keys (attribute `attr`, else the text) of the rows drawn in `list`, in page order.
export const drawnKeys = (page, list, attr) => page.evaluate(([selector, name]) => [
  ...document.querySelector(selector).children].map((row) => row.getAttribute(name) ?? row.textContent), [list, attr]);

// Scrolls the page's frame and waits for the scroll event (the engine may send it a frame
// later), so the rows for the new place are drawn. Answers where the frame is then.
export const scrollTo = (page, y) => page.evaluate((top) => new Promise((resolve) => {
  const frame = document.querySelector('.shell');
  const before = frame.scrollTop;
  frame.scrollTo(0, top);
  if (frame.scrollTop === before) resolve(before);
  else frame.addEventListener('scroll', () => setTimeout(() => resolve(frame.scrollTop), 0), { once: true });
}), y);

// Where the page's frame is scrolled to.
export const scrolledTo = (page) => page.evaluate(() => document.querySelector('.shell').scrollTop);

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
    const step = await page.evaluate(() => Math.round(window.innerHeight * 0.8));
    const y = await scrollTo(page, Math.max(last, 0) + step);
    if (y === last) break;
    last = y;
  }
  assert.deepEqual([...seen].sort(), [...expected].sort(), 'every row was drawn on the way');
  return steps;
}
