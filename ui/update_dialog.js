// The update dialog: the desktop updater's offer, or on mobile a newer APK to download.
import { newer } from './version_order.js';
import { $, flash } from './dom.js';
import { shell, invoke, openUrl, errorText, isRecord } from './shell.js';
import { canTakeFocus, focusInSight, focusHeading, currentView } from './navigation.js';

const DOWNLOAD_PAGE = 'welm.pemko.de/download';
const MOBILE = ['android', 'ios'];

const nonEmptyText = (v) => typeof v === 'string' && v !== '';

// What had the focus when the dialog opened: it gets it back when the dialog closes.
let focusBefore = null;

// Notes come from the network: always plain text, line breaks kept by the style.
function showUpdate(version, notes, action, label) {
  $('#update-title').textContent = `Welm ${version} ist da`;
  $('#update-notes').textContent = nonEmptyText(notes) ? notes : 'Eine neue Version ist verfügbar.';
  const go = $('#update-go');
  go.textContent = label;
  go.disabled = false;
  flash('#update-status', '');
  go.onclick = async () => {
    // The locked button cannot hold the focus: "Später" takes it meanwhile, and gives it back for another try.
    const later = $('#update-later');
    const hadFocus = document.activeElement === go;
    go.disabled = true;
    if (hadFocus) later.focus();
    try {
      await action();
    } catch (err) {
      flash('#update-status', `Update fehlgeschlagen: ${errorText(err)}. Lade es auf ${DOWNLOAD_PAGE} herunter.`, true);
      go.disabled = false;
      if (hadFocus && document.activeElement === later) go.focus();
    }
  };
  const dialog = $('#update');
  if (!dialog.open) {
    focusBefore = document.activeElement;
    dialog.showModal();
    // The notes scroll and so would take the first focus; the action keeps it.
    go.focus();
  }
}

$('#update-later').addEventListener('click', () => $('#update').close());

// Closed by "Später" or Escape: the focus goes back where it was, else to the view's heading.
$('#update').addEventListener('close', () => {
  const back = focusBefore;
  focusBefore = null;
  if (back && back !== document.body && canTakeFocus(back)) focusInSight(back);
  else focusHeading(currentView());
});

function installAction(offer) {
  return async () => {
    let total = 0;
    let received = 0;
    await offer.downloadAndInstall((progress) => {
      const data = progress && isRecord(progress.data) ? progress.data : {};
      if (progress?.event === 'Started') {
        const size = Number(data.contentLength);
        total = Number.isFinite(size) && size > 0 ? size : 0;
      } else if (progress?.event === 'Progress') {
        const chunk = Number(data.chunkLength);
        if (Number.isFinite(chunk) && chunk > 0) received += chunk;
        // A server that sends more than it announced must not show more than 100 %.
        flash('#update-status', total > 0 ? `Lädt … ${Math.min(100, Math.round((received / total) * 100))} %` : 'Lädt …');
      } else if (progress?.event === 'Finished') {
        flash('#update-status', 'Wird installiert, Welm startet gleich neu …');
      }
    });
    await shell.process.relaunch();
  };
}

// The mobile path compares versions itself; the desktop updater decides on its own.
export async function checkUpdate(platform) {
  let running = '0.0.0';
  try {
    running = await shell.app.getVersion();
  } catch {
    running = '0.0.0';
  }
  if (MOBILE.includes(platform)) {
    let info = null;
    try {
      info = await invoke('latest_release');
    } catch {
      return;
    }
    if (!isRecord(info) || !nonEmptyText(info.version) || !isRecord(info.android)) return;
    const url = info.android.url;
    // The link is handed to the system: only a web address, never another scheme.
    if (!nonEmptyText(url) || !/^https?:\/\//i.test(url)) return;
    if (!newer(info.version, running)) return;
    showUpdate(info.version, info.notes, () => openUrl(url), 'Neue APK herunterladen');
    return;
  }
  const updater = shell.updater;
  if (!updater || typeof updater.check !== 'function') return;
  let offer = null;
  try {
    offer = await updater.check();
  } catch {
    return;
  }
  if (!isRecord(offer) || typeof offer.downloadAndInstall !== 'function') return;
  showUpdate(offer.version, offer.body, installAction(offer), 'Jetzt aktualisieren');
}
