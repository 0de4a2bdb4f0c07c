// The compose view: one lead, one mode (a letter, an e-mail or a Claude prompt), one way back.
import {
  letterText, MAIL_KINDS, mailKindFor, mailDraft, mailAllowed, mailOpening, mailOpenFailed, sentKind, sentStep,
} from './flow.js';
import {
  buildPrompt, cachedAnalysis, needsAnalysis, analysingText, stillShowingPrompt, wordCount, promptStatus,
} from './prompt.js';
import { deliberateChoice } from './deliberate_choice.js';
import { $, $$, flash, textOf } from './dom.js';
import { invoke, openUrl, isRecord } from './shell.js';
import { leadOf, me, setStatus, changeLead } from './state.js';
import { show } from './navigation.js';
import { writeClipboard } from './clipboard.js';
import { printLetters } from './print_letters.js';

const COPIED_MS = 2000;

// Choices written once, before start-up runs.
$('#mail-kind').append(...MAIL_KINDS.map((kind) => new Option(kind.label, kind.key)));

let letterId = null;
let mode = 'letter';
// Where the view was opened from: the view to go back to and the list of rows in it.
let origin = { view: 'leads', rows: null };

// The control of a lead row that opened the compose view, for the focus to go back to.
let opener = null;

// `from`: { view, rows }, the view that opens this one and its list (a VisibleRows).
function compose(id, from, newMode, title) {
  const active = document.activeElement;
  if (!$('#view-letter').contains(active)) {
    const rows = from.rows?.list.contains(active) ? from.rows : null;
    opener = rows ? { rows, kept: rows.focusedControl(), keys: rows.keys } : null;
  }
  letterId = id;
  origin = from;
  mode = newMode;
  const view = $('#view-letter');
  view.dataset.mode = newMode;
  for (const el of $$('[data-for]', view)) el.hidden = !el.dataset.for.split(' ').includes(newMode);
  $('#letter-title').textContent = title;
  flash('#compose-status', '');
  show('letter');
}

export function openLetter(id, from) {
  const lead = leadOf(id);
  if (!lead) return;
  compose(id, from, 'letter', `Brief an ${textOf(lead.name)}`);
  $('#letter').value = letterText(lead, me());
}

export function openMail(id, from) {
  const lead = leadOf(id);
  if (!lead || !mailAllowed(lead)) return;
  compose(id, from, 'mail', `E-Mail an ${textOf(lead.name)}`);
  $('#mail-to').value = textOf(lead.email);
  $('#mail-kind').value = mailKindFor(lead.status);
  fillMail();
}

function fillMail() {
  const lead = leadOf(letterId);
  if (!lead) return;
  const draft = mailDraft(lead, me(), $('#mail-kind').value);
  $('#mail-subject').value = draft.subject;
  $('#letter').value = draft.body;
}


async function copyText(button, text, label) {
  let reset = false;
  setTimeout(() => {
    reset = true;
    button.textContent = label;
  }, COPIED_MS);
  let outcome;
  try {
    await writeClipboard(text);
    outcome = 'Kopiert';
  } catch {
    const area = $('#letter');
    area.focus();
    area.select();
    outcome = 'Markiert – jetzt Strg+C';
  }
  // A clipboard slower than the timer leaves the label as it was.
  if (!reset) button.textContent = outcome;
}

export async function openPrompt(id, from, fresh = false) {
  const lead = leadOf(id);
  if (!lead) return;
  compose(id, from, 'prompt', `Claude-Prompt: ${textOf(lead.name)}`);
  let analysis = cachedAnalysis(lead, fresh);
  if (needsAnalysis(lead, analysis)) {
    $('#letter').value = '';
    flash('#compose-status', analysingText(lead));
    try {
      const answer = await invoke('analyze_site', { url: textOf(lead.website) });
      analysis = isRecord(answer) ? answer : null;
    } catch {
      analysis = null;
    }
    // Into the record the document holds now: a status change meanwhile replaced it, a removal dropped it.
    if (analysis) changeLead(id, { siteInfo: analysis });
    if (!stillShowingPrompt({ mode, letterId }, id)) return;
  }
  const area = $('#letter');
  area.value = buildPrompt(leadOf(id) ?? lead, analysis, me());
  flash('#compose-status', promptStatus(analysis, wordCount(area.value)));
}

// Back to the list, with the focus on the control that opened the view (or where its row stood).
function leaveCompose() {
  show(origin.view);
  if (opener?.kept) opener.rows.focusNear(opener.kept, opener.keys);
  opener = null;
}

$('#letter-back').addEventListener('click', leaveCompose);

deliberateChoice($('#view-letter'), '#mail-kind', () => fillMail());

$('#print-btn').addEventListener('click', () => printLetters([$('#letter').value]));

$('#copy-btn').addEventListener('click', (event) => copyText(event.currentTarget, $('#letter').value, 'Text kopieren'));

$('#prompt-copy').addEventListener('click', (event) => copyText(event.currentTarget, $('#letter').value, 'Prompt kopieren'));

$('#prompt-redo').addEventListener('click', () => {
  if (letterId !== null) openPrompt(letterId, origin, true);
});

$('#mail-open').addEventListener('click', async () => {
  const body = $('#letter').value;
  const opening = mailOpening($('#mail-to').value, $('#mail-subject').value, body);
  if (opening.copyBodyFirst) {
    try {
      await writeClipboard(body);
    } catch {
      // The link still carries the text; the copy is only a spare.
    }
  }
  try {
    await openUrl(opening.url);
    flash('#compose-status', opening.done);
  } catch (err) {
    flash('#compose-status', mailOpenFailed(err), true);
  }
});

$('#sent-btn').addEventListener('click', () => {
  const lead = leadOf(letterId);
  if (!lead) return;
  const step = sentStep(lead, sentKind(mode, $('#mail-kind').value));
  if (step.status) {
    setStatus(letterId, step.status);
  } else {
    changeLead(letterId, { follow: step.follow });
  }
  leaveCompose();
});
