// Which of two versions is the newer one, as the update check asks.

// Whether version a is greater than b, by the first three dotted pieces. A piece
// that is no number ("1-beta", "") counts as 0, so pre-releases are never offered.
export function newer(a, b) {
  const pieces = (v) => String(v).split('.').map((p) => {
    const n = Number(p);
    return Number.isFinite(n) ? n : 0;
  });
  const pa = pieces(a);
  const pb = pieces(b);
  for (let i = 0; i < 3; i += 1) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x !== y) return x > y;
  }
  return false;
}
