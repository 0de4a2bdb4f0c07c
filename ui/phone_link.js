// The link that dials a lead's phone number.

// A stored number may be any value in a hand-edited file.
const str = (v) => (v === undefined || v === null ? '' : String(v));

// The link that dials a stored number: the first of several numbers, only what a dialler
// takes (digits, a leading +), without the trunk "(0)" written after a country code;
// '' when no digit is left. The number is shown as stored.
export function telUrl(phone) {
  let number = str(phone).split(/[;,]/, 1)[0].trim();
  if (/^(\+|00)/.test(number)) number = number.replace(/\(\s*0\s*\)/, '');
  const dial = number.replace(/[^\d+]/g, '').replace(/(?!^)\+/g, '');
  return /\d/.test(dial) ? `tel:${dial}` : '';
}
