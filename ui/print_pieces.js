// A printed letter's text cut where addresses begin and end.

// The letter's text as given: none is empty.
const str = (v) => (v === undefined || v === null ? '' : String(v));

// E-mail and web addresses; a web address ends before the punctuation that closes its sentence.
const ADDRESS = /[\p{L}\p{N}._%+-]+@(?:[\p{L}\p{N}-]+\.)+[\p{L}\p{N}-]+|(?:https?:\/\/)?(?:[\p{L}\p{N}-]+\.)+\p{L}{2,}(?:\/\S*[^\s.,;:!?)“"])?/gu;

// A printed letter's text in pieces, in order; the `whole` ones are addresses, kept on one line so
// that they are never broken at a hyphen or a slash and copy out of the paper's PDF as written.
export function printPieces(text) {
  const value = str(text);
  const pieces = [];
  let at = 0;
  for (const match of value.matchAll(ADDRESS)) {
    if (match.index > at) pieces.push({ text: value.slice(at, match.index), whole: false });
    pieces.push({ text: match[0], whole: true });
    at = match.index + match[0].length;
  }
  if (at < value.length) pieces.push({ text: value.slice(at), whole: false });
  return pieces;
}
