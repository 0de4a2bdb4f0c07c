// Writing the clipboard, also where the engine allows it only while a click is handled.

export function writeClipboard(text) {
  return Promise.resolve().then(() => navigator.clipboard.writeText(text));
}

// The engine lets the page write the clipboard only while it handles the click, not once a command has
// answered: the copy is asked for at the click, and its text arrives only when the attempt has failed.
// After a success the copy is dropped and the clipboard keeps what it held.
export function copyIfFailed(attempt, text) {
  const clipboard = navigator.clipboard;
  if (typeof ClipboardItem !== 'function' || !clipboard || typeof clipboard.write !== 'function') {
    return () => writeClipboard(text);
  }
  const blob = attempt.then(() => { throw new Error('not needed'); }, () => new Blob([text], { type: 'text/plain' }));
  // A clipboard that refuses at once never reads the item: its dropped text is no error of the page.
  blob.catch(() => {});
  let copied;
  try {
    copied = clipboard.write([new ClipboardItem({ 'text/plain': blob })]);
  } catch (err) {
    copied = Promise.reject(err);
  }
  copied.catch(() => {});
  return () => copied;
}
