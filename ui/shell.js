// The shell's calls as the page uses them (window.__SHELL__, set by the shell before the page runs),
// and the checks its answers need.

export const shell = window.__SHELL__;
export const { invoke, jsonText } = shell.core;
export const { listen } = shell.event;
export const { openUrl, revealItemInDir } = shell.opener;

// The shell rejects with the bare error text; anything else is turned into text.
export function errorText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return String(err);
}

// Answers and stored values are only trusted as objects once checked.
export const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
