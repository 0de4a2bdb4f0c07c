// The page's bridge to the back end, run as a user script before the page's
// own scripts (a classic script, not a module). The back end calls this
// function with the window and the names of the commands its data file's
// writer serves; loaded on its own, the file does nothing.
//
// It defines `__SHELL__` with closures only: the page destructures these
// objects. The message handler and JSON.stringify are taken now, so a page
// script cannot swap them later. Each message travels as one JSON text,
// which the back end reads away from the window's main loop. Answers come
// back as {"ok": value} or {"err": text}, as the message's reply or later on
// their own; a rejection carries the bare text.
//
// A long text (a whole document being saved) goes in parts of PART
// characters, the next one after the back end took the last: the page runs
// on between parts and other messages are not held up behind it. Messages of
// one command (and those of the writer's commands among themselves) still
// reach the back end in the order they were sent. `core.jsonText(pieces)`
// stands for arguments the page has already written as JSON text, in
// pieces, so they need not be joined first.
(function installBridge(window, writerCommands) {
  'use strict';
  const channel = window.webkit.messageHandlers.welm;
  const stringify = JSON.stringify;
  const PART = 262144;
  const settle = (answer) => {
    if (Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
    return answer.ok;
  };
  // An answer the back end gives after taking the message arrives on its own,
  // by the number its reply named; it may come before that reply is read.
  const waiting = new Map();
  const early = new Map();
  const answerLater = (number, text) => {
    const resolve = waiting.get(number);
    if (resolve === undefined) return void early.set(number, text);
    waiting.delete(number);
    resolve(text);
  };
  const handleReply = (reply) => {
    const answer = JSON.parse(reply);
    if (!Object.prototype.hasOwnProperty.call(answer, 'later')) return settle(answer);
    const number = answer.later;
    if (early.has(number)) {
      const text = early.get(number);
      early.delete(number);
      return settle(JSON.parse(text));
    }
    return new Promise((resolve) => { waiting.set(number, resolve); }).then((text) => settle(JSON.parse(text)));
  };
  let nextMessage = 1;
  const isHigh = (unit) => unit >= 0xd800 && unit <= 0xdbff;
  const isLow = (unit) => unit >= 0xdc00 && unit <= 0xdfff;
  // Posts the text of `pieces` part by part; `handedOver` is called once the last part is posted.
  const sendParts = (pieces, handedOver) => {
    const message = nextMessage++;
    let piece = 0;
    let offset = 0;
    const nextPart = () => {
      const taken = [];
      let length = 0;
      while (piece < pieces.length && length < PART) {
        const text = String(pieces[piece]);
        let take = Math.min(text.length - offset, PART - length);
        // A part never ends between the two halves of a character: each part is read as text alone.
        const end = offset + take;
        if (end < text.length && isHigh(text.charCodeAt(end - 1)) && isLow(text.charCodeAt(end))) take -= 1;
        if (take === 0) break;
        taken.push(offset === 0 && take === text.length ? text : text.slice(offset, offset + take));
        length += take;
        offset += take;
        if (offset === text.length) {
          piece += 1;
          offset = 0;
        }
      }
      return taken.join('');
    };
    const postPart = (index) => {
      const part = nextPart();
      const last = piece >= pieces.length;
      const reply = channel.postMessage([message, index, last, part]).then(handleReply);
      if (last) {
        handedOver();
        return reply;
      }
      return reply.then(() => postPart(index + 1));
    };
    try {
      return postPart(0).finally(handedOver);
    } catch (error) {
      handedOver();
      return Promise.reject(String(error));
    }
  };
  // Per command: settles once its last long message so far is wholly posted.
  const lanes = new Map();
  const post = (lane, pieces) => {
    let length = 0;
    for (const text of pieces) length += String(text).length;
    const postWhole = () => channel.postMessage(pieces.length === 1 ? pieces[0] : pieces.join(''));
    const before = lanes.get(lane);
    if (before === undefined && length <= PART) return postWhole().then(handleReply);
    let handedOver;
    const over = new Promise((resolve) => { handedOver = resolve; });
    lanes.set(lane, over);
    over.then(() => { if (lanes.get(lane) === over) lanes.delete(lane); });
    return (before || Promise.resolve()).then(() => {
      if (length > PART) return sendParts(pieces, handedOver);
      const reply = postWhole();
      handedOver();
      return reply.then(handleReply);
    });
  };
  const send = (lane, message) => {
    let text;
    try {
      text = stringify(message);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(lane, [text]);
  };
  const written = new WeakSet();
  const jsonText = (pieces) => {
    // Copied: the parts are taken over several turns.
    const token = Object.freeze({ pieces: Array.prototype.slice.call(pieces) });
    written.add(token);
    return token;
  };
  // The writer's commands are served in the order they arrive: they keep one order here too.
  const writerLane = new Set(Array.from(writerCommands, String));
  const laneOf = (name) => (writerLane.has(name) ? 'data-file' : 'invoke:' + name);
  const invoke = (cmd, args) => {
    const name = String(cmd);
    if (written.has(args)) {
      return post(laneOf(name), ['{"kind":"invoke","cmd":' + stringify(name) + ',"args":', ...args.pieces, '}']);
    }
    return send(laneOf(name), { kind: 'invoke', cmd: name, args: args === undefined ? {} : args });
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
  const shellOp = (op, fields) => send('shell:' + op, Object.assign({ kind: 'shell', op }, fields || {}));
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
  Object.defineProperty(window, '__welm_answer', { value: answerLater });
  Object.defineProperty(window, '__SHELL__', {
    value: Object.freeze({
      core: Object.freeze({ invoke, jsonText }),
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
})
