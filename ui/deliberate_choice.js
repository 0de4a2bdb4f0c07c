// A closed selection reports a change on every arrow or letter key (WebKitGTK, the Windows web view):
// a user only browsing its options would apply each one in turn. A choice counts once it is deliberate:
// picked with the pointer or in the open popup, confirmed with Enter, or left with another value.
// Escape puts the value back. Browsing alone applies nothing.
//
// No key is taken to open the popup: which keys do differs between engines (WebKitGTK moves to the next
// option on Alt+Down or Alt+Up, where the Windows web view opens the list). What tells them apart is when
// the change comes: a key that moves the selection changes it while the engine handles that key, in the
// same task; a pick in an open popup or with the pointer arrives in a task of its own.

// Calls `commit(select, focus)` for each deliberate choice on a select matching `selector` within `root`
// (also on selects drawn later). `focus` is the element that holds the focus after the choice: when the
// select is being left, the one the focus moves to, which a redraw by `commit` has to keep.
export function deliberateChoice(root, selector, commit) {
  // Per select while it has the focus: the value last committed.
  const states = new WeakMap();
  const selectOf = (event) => (event.target instanceof Element && event.target.matches(selector) ? event.target : null);

  // Set while the task that handles a key on one of the selects runs: a change then is that key's own.
  let keyTask = false;
  const handlingKey = () => {
    keyTask = true;
    setTimeout(() => { keyTask = false; });
  };

  const settle = (select, focus = document.activeElement) => {
    const state = states.get(select);
    if (!state || select.value === state.value) return;
    state.value = select.value;
    commit(select, focus);
    // The handler may set the select anew (back to a prompt option, say): that is the value now.
    if (states.get(select) === state) state.value = select.value;
  };

  root.addEventListener('focusin', (event) => {
    const select = selectOf(event);
    if (select && !states.has(select)) states.set(select, { value: select.value });
  });
  root.addEventListener('keydown', (event) => {
    const select = selectOf(event);
    if (!select) return;
    handlingKey();
    const state = states.get(select);
    if (!state) return;
    if (event.key === 'Enter' && select.value !== state.value) {
      // Enter chooses here; the engine would open the popup of the select that takes the focus now.
      event.preventDefault();
      settle(select);
    } else if (event.key === 'Escape' && select.value !== state.value) select.value = state.value;
  });
  // Where the engine sends it as a task of its own, a typed letter moves the selection on this one.
  root.addEventListener('keypress', (event) => {
    if (selectOf(event)) handlingKey();
  });
  root.addEventListener('change', (event) => {
    const select = selectOf(event);
    if (!select || keyTask) return;
    // Without the focus no key can have browsed it: whatever changed it was a choice.
    if (states.has(select)) settle(select);
    else commit(select, document.activeElement);
  });
  root.addEventListener('focusout', (event) => {
    const select = selectOf(event);
    if (!select) return;
    // Without a control to go to (the window lost its focus), the document keeps its focused element.
    settle(select, event.relatedTarget ?? document.activeElement);
    states.delete(select);
  });
}
