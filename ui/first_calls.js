// The back-end calls whose answers the first view needs, made by the page's first script while the rest of
// the page still loads: the answers are then usually there when app.js runs, and the first view is drawn
// before the window paints the page. app.js takes these calls over; each is made once, in this order.
(() => {
  'use strict';
  const { invoke } = window.__SHELL__.core;
  const ask = (name) => {
    const answer = Promise.resolve().then(() => invoke(name));
    answer.catch(() => {}); // app.js reads the failure; until then it is no fault of the page
    return answer;
  };
  // For timing the start from outside (tests/bench): when the document is asked for and when its answer is read.
  performance.mark('welm:asked');
  const calls = Object.freeze({ load_state: ask('load_state'), data_file: ask('data_file') });
  calls.load_state.then(() => performance.mark('welm:loaded'), () => {});
  Object.defineProperty(window, '__FIRST_CALLS__', { value: calls });
})();
