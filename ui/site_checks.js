// Websites whose audit runs now, each with the number of runs that check it. The search view starts
// and ends the runs; the rows of leads ask whether their website is among them.
const runs = new Map();

export function startChecks(urls) {
  for (const url of urls) runs.set(url, (runs.get(url) ?? 0) + 1);
}

export function endChecks(urls) {
  for (const url of urls) {
    const left = runs.get(url) - 1;
    if (left > 0) runs.set(url, left);
    else runs.delete(url);
  }
}

export const beingChecked = (url) => runs.has(url);
