// The settings form's checks and the settings in effect.

// A field may hold any value in a hand-edited file.
const str = (v) => (v === undefined || v === null ? '' : String(v));

// The form's own address check, with international domains (max@müller-web.de) accepted as
// typed: a local part without blanks, quotes or brackets; dotted labels of letters, digits
// and inner hyphens.
const LOCAL_PART = /^[\p{L}\p{N}\p{M}.!#$%&'*+/=?^_`{|}~-]+$/u;
const DOMAIN_LABEL = /^[\p{L}\p{N}\p{M}](?:[\p{L}\p{N}\p{M}-]{0,61}[\p{L}\p{N}\p{M}])?$/u;

export function isEmailAddress(text) {
  const value = str(text);
  const at = value.lastIndexOf('@');
  if (at <= 0 || at !== value.indexOf('@')) return false;
  const local = value.slice(0, at);
  const domain = value.slice(at + 1);
  return local.length <= 64 && LOCAL_PART.test(local) && domain.split('.').every((label) => DOMAIN_LABEL.test(label));
}

// Stored settings in effect over the defaults: a value that is neither text nor a number
// (an object or null in a hand-edited file) counts as missing.
export function settingsInEffect(defaults, stored) {
  const usable = Object.entries(stored ?? {})
    .filter(([, v]) => typeof v === 'string' || (typeof v === 'number' && Number.isFinite(v)));
  return { ...defaults, ...Object.fromEntries(usable) };
}
