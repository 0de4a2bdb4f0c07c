#include "platform/bridge_script.h"

namespace welm {

// Listeners are kept per event under increasing ids, and listen resolves to a function that
// removes just that id. deliver copies the handlers before calling them, so unlistening inside a
// handler does not disturb the loop, and a throwing handler is logged without stopping the others.
// downloadAndInstall gives each download its own progress channel, subscribes before asking the
// back end to start, and unsubscribes when the call settles either way. defineProperty with only a
// value makes __SHELL__ and __welm_deliver non-writable and non-configurable.
std::string_view bridge_script() {
  // Closures only: the page destructures these objects. The message handler
  // and JSON.stringify are taken now, so a page script cannot swap them later.
  // Each message travels as one JSON text, which the back end reads away
  // from the window's main loop. Answers come back as {"ok": value} or
  // {"err": text}; a rejection carries the bare text.
  return R"JS((() => {
  'use strict';
  const channel = window.webkit.messageHandlers.welm;
  const stringify = JSON.stringify;
  const send = (message) => {
    let text;
    try {
      text = stringify(message);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return channel.postMessage(text).then(handleReply);
  };
  const handleReply = (reply) => {
    const answer = JSON.parse(reply);
    if (Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
    return answer.ok;
  };
  const listeners = new Map();
  let nextListener = 1;
  const deliver = (event, payloadJson) => {
    const payload = JSON.parse(payloadJson);
    for (const handler of Array.from((listeners.get(event) || new Map()).values())) {
      try { handler({ event, payload }); } catch (error) { console.error(error); }
    }
  };
  const listen = (event, handler) => {
    if (!listeners.has(event)) listeners.set(event, new Map());
    const id = nextListener++;
    listeners.get(event).set(id, handler);
    return Promise.resolve(() => { listeners.get(event).delete(id); });
  };
  const shellOp = (op, fields) => send(Object.assign({ kind: 'shell', op }, fields || {}));
  let nextDownload = 1;
  const offer = (info) => info === null ? null : Object.freeze({
    version: info.version,
    currentVersion: info.currentVersion,
    date: info.date,
    body: info.body,
    downloadAndInstall(onEvent) {
      const channelName = 'updater-progress-' + (nextDownload++);
      let stop = null;
      const done = listen(channelName, ({ payload }) => { if (typeof onEvent === 'function') onEvent(payload); })
        .then((unlisten) => { stop = unlisten; });
      return done
        .then(() => shellOp('updater.downloadAndInstall', { channel: channelName }))
        .finally(() => { if (stop) stop(); });
    },
  });
  Object.defineProperty(window, '__welm_deliver', { value: deliver });
  Object.defineProperty(window, '__SHELL__', {
    value: Object.freeze({
      core: Object.freeze({ invoke: (cmd, args) => send({ kind: 'invoke', cmd: String(cmd), args: args === undefined ? {} : args }) }),
      event: Object.freeze({ listen }),
      app: Object.freeze({ getVersion: () => shellOp('app.getVersion') }),
      opener: Object.freeze({
        openUrl: (url) => shellOp('opener.openUrl', { url: String(url) }),
        revealItemInDir: (path) => shellOp('opener.revealItemInDir', { paths: [String(path)] }),
      }),
      process: Object.freeze({ relaunch: () => shellOp('process.relaunch') }),
      updater: Object.freeze({ check: () => shellOp('updater.check').then(offer) }),
    }),
  });
})();
)JS";
}

// Ignores clicks the page already handled, clicks with a button other than the primary one, and
// Alt or Meta clicks. A link is taken over when its own target, or else a base element's target,
// is "_blank", or when Ctrl or Shift is held. Its href, resolved against the document base, must
// be http, https, mailto or tel. The script relies on __SHELL__ being defined, and failures of
// openUrl are swallowed.
std::string_view link_click_script() {
  return R"JS((() => {
  'use strict';
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || !link.href) return;
    const base = document.querySelector('base[target]');
    const target = link.target || (base ? base.target : '');
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, document.baseURI); } catch (error) { return; }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    window.__SHELL__.opener.openUrl(url.href).catch(() => {});
  });
})();
)JS";
}

}  // namespace welm
