// The shell's bridge as the page sees it, installed before the page's scripts.
// Runs inside the page: keep it self-contained (it is serialised by playwright).
// answers: command name → { value } | { reject: text } | { hold: true } (the test settles it).
export function installFakeShell(config) {
  const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
  const answers = { ...(config && config.answers) };
  const calls = [];
  const listeners = {};
  const held = {};
  const opened = [];
  let openFailure = null;
  window.__fake = {
    calls,
    opened,
    count: (name) => calls.filter((c) => c.name === name).length,
    last: (name) => calls.filter((c) => c.name === name).at(-1),
    answer(name, planned) { answers[name] = planned; },
    held: (name) => (held[name] || []).length,
    // The link opener refuses every later URL with this text (null: opens again).
    failOpen(text) { openFailure = text; },
    resolve(name, value) { held[name].shift().resolve(clone(value)); },
    reject(name, text) { held[name].shift().reject(text); },
    emit(name, payload) {
      for (const handler of listeners[name] || []) handler({ event: name, id: 1, payload: clone(payload) });
    },
  };
  // Version, updater and restart: config.version { value } | { reject }; config.update
  // { offer: {version, body, date} } | { reject } | { absent: true } (else check answers null);
  // config.relaunch and config.reveal { reject }. A download is held until the test settles it.
  const settle = (v, fallback) => (v && 'reject' in v ? Promise.reject(v.reject) : Promise.resolve(v ? clone(v.value) : fallback));
  const update = (config && config.update) || {};
  const downloads = [];
  Object.assign(window.__fake, {
    checks: 0,
    relaunches: 0,
    revealed: [],
    downloads: () => downloads.length,
    progress(event) { downloads.at(-1).onEvent(clone(event)); },
    finishDownload() { downloads.at(-1).resolve(); },
    failDownload(text) { downloads.at(-1).reject(text); },
  });
  const offer = (info) => ({
    ...clone(info),
    downloadAndInstall(onEvent) {
      return new Promise((resolve, reject) => downloads.push({ onEvent, resolve, reject }));
    },
  });
  window.__SHELL__ = {
    core: {
      // Arguments already written as JSON text reach the fake as what they stand for.
      jsonText: (pieces) => JSON.parse(pieces.join('')),
      invoke(name, args) {
        calls.push({ name, args: clone(args) });
        const planned = answers[name];
        if (planned === undefined) return Promise.reject(`Command ${name} not found`);
        if (planned.hold) return new Promise((resolve, reject) => (held[name] ||= []).push({ resolve, reject }));
        if ('reject' in planned) return Promise.reject(planned.reject);
        return Promise.resolve(clone(planned.value));
      },
    },
    event: {
      listen(name, handler) {
        (listeners[name] ||= []).push(handler);
        return Promise.resolve(() => {});
      },
    },
    opener: {
      openUrl(url) { opened.push(url); return openFailure === null ? Promise.resolve() : Promise.reject(openFailure); },
      revealItemInDir(p) {
        opened.push(p);
        window.__fake.revealed.push(p);
        return settle(config && config.reveal, undefined);
      },
    },
    app: { getVersion: () => settle(config && config.version, '1.0.0') },
    process: {
      relaunch() {
        window.__fake.relaunches += 1;
        return settle(config && config.relaunch, undefined);
      },
    },
    updater: {
      check() {
        window.__fake.checks += 1;
        if ('reject' in update) return Promise.reject(update.reject);
        return Promise.resolve(update.offer ? offer(update.offer) : null);
      },
    },
  };
  if (update.absent) delete window.__SHELL__.updater;
}
