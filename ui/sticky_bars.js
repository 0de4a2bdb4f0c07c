// The bars that stay on screen while the frame scrolls: the top bar of a narrow window and the lead
// list's selection bar. Their heights change with the width and the wrapping of their contents; the style
// reads them to stack the bars and to keep what is scrolled into view (the focus above all) clear of them.
import { $ } from './dom.js';

const inBar = (element) => element instanceof Element && element.closest('.side, .selbar') !== null;

// A bar not displayed (hidden, or in a hidden view) measures 0.
function measure(bar, property) {
  new ResizeObserver(() => {
    document.documentElement.style.setProperty(property, `${bar.offsetHeight}px`);
  }).observe(bar);
}

// True while a press of Tab is handled, the focus moving with it.
let tabbing = false;

// Shift+Tab reaches the page as the toolkit's left tab, a key without a name: the key's place tells.
function noteTab(event) {
  if (event.key !== 'Tab' && event.code !== 'Tab') return;
  tabbing = true;
  setTimeout(() => { tabbing = false; });
}

function focusArrived(event) {
  const target = event.target;
  // A control of a bar is on screen wherever the frame stands: the room kept clear of the bars would
  // only make the engine scroll the page beneath it. The mark is set before the engine brings the
  // control into view, and the style keeps no such room while it is there.
  document.documentElement.toggleAttribute('data-focus-in-bar', inBar(target));
  // Of a text field the engine brings the caret into view, not the field, whose top can then stay
  // beneath a bar. The control that Tab reaches is brought into view whole before the engine looks.
  if (tabbing && target instanceof Element && !inBar(target)) target.scrollIntoView({ block: 'nearest' });
}

function focusLeft(event) {
  if (event.relatedTarget === null) document.documentElement.removeAttribute('data-focus-in-bar');
}

export function keepClearOfBars() {
  measure($('.side'), '--side-h');
  measure($('#selbar'), '--selbar-h');
  document.addEventListener('keydown', noteTab, true);
  document.addEventListener('focusin', focusArrived);
  document.addEventListener('focusout', focusLeft);
}
