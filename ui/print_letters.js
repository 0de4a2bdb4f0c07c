// Printing letters from the lead list and from the compose view.
import { printPieces } from './print_pieces.js';
import { $ } from './dom.js';

// One page block per letter; the texts go in as plain text, never as markup. Addresses stand in
// blocks of their own that do not break.
export function printLetters(texts) {
  const pages = texts.map((text) => {
    const page = document.createElement('div');
    page.className = 'page';
    for (const piece of printPieces(text)) {
      if (!piece.whole) {
        page.append(piece.text);
        continue;
      }
      const whole = document.createElement('span');
      whole.className = 'whole';
      whole.textContent = piece.text;
      page.append(whole);
    }
    return page;
  });
  $('#print').replaceChildren(...pages);
  window.print();
}
