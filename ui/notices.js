// The notices seen from every view: the warning beside the navigation and the set-aside data files.
import { setAsideNotice } from './notice_texts.js';
import { $ } from './dom.js';

// The warning beside the navigation, seen from every view until changes are saved again.
export function showSaveAlert(message) {
  const alert = $('#save-alert');
  alert.textContent = message;
  alert.hidden = message === '';
}

// Where the user lands, whatever view: which unreadable data files the back end set aside.
export function showSetAside(paths) {
  const message = setAsideNotice(paths);
  $('#set-aside-text').textContent = message;
  $('#set-aside').hidden = message === '';
}

$('#set-aside-close').addEventListener('click', () => showSetAside([]));
