// Websites whose audit runs now, each with the number of runs that audit it. The search view starts
// and ends the runs; the rows of leads ask whether their website is among them.
const runs = new Map();

export function startAudits(urls) {
  for (const url of urls) runs.set(url, (runs.get(url) ?? 0) + 1);
}

export function endAudits(urls) {
  for (const url of urls) {
    const left = runs.get(url) - 1;
    if (left > 0) runs.set(url, left);
    else runs.delete(url);
  }
}

export const beingAudited = (url) => runs.has(url);
