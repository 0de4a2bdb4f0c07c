// Finding elements and writing text into the page. Everything from the data file, a map server or a
// website reaches the page as text: through esc() in markup (attributes always double-quoted) or textContent.

export const $ = (selector, root = document) => root.querySelector(selector);
export const $$ = (selector, root = document) => [...root.querySelectorAll(selector)];

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function esc(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

export const textOf = (v) => (v === null || v === undefined ? '' : String(v));

// A status line: its message, marked as an error or not.
export function flash(selector, message, error = false) {
  const el = $(selector);
  if (!el) return;
  el.textContent = message;
  el.classList.toggle('error', Boolean(error) && message !== '');
}
