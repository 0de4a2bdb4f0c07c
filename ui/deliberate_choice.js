// A closed selection reports a change on every arrow or letter key (WebKitGTK, the Windows web view):
// a user only browsing its options would apply each one in turn. A choice counts once it is deliberate:
// picked with the pointer or in the open popup, confirmed with Enter, or left with another value.
// Escape puts the value back. Browsing alone applies nothing.

// Keys that open the popup: the change that follows is a choice made in it.
const opensPopup = (event) => event.key === ' ' || event.key === 'F4'
  || (event.altKey && (event.key === 'ArrowDown' || event.key === 'ArrowUp'));

// Calls `commit(select, focus)` for each deliberate choice on a select matching `selector` within `root`
// (also on selects drawn later). `focus` is the element that holds the focus after the choice: when the
// select is being left, the one the focus moves to, which a redraw by `commit` has to keep.
export function deliberateChoice(root, selector, commit) {
  // Per select while it has the focus: the value last committed, and whether the next change is a pick.
  const states = new WeakMap();
  const selectOf = (event) => (event.target instanceof Element && event.target.matches(selector) ? event.target : null);

  const settle = (select, focus = document.activeElement) => {
    const state = states.get(select);
    if (!state || select.value === state.value) return;
    state.value = select.value;
    commit(select, focus);
    // The handler may set the select anew (back to a prompt option, say): that is the value now.
    if (states.get(select) === state) state.value = select.value;
  };

  // The pointer's press comes before the focus it gives: its state is kept.
  const track = (select) => {
    if (!states.has(select)) states.set(select, { value: select.value, picked: false });
    return states.get(select);
  };
  root.addEventListener('focusin', (event) => {
    const select = selectOf(event);
    if (select) track(select);
  });
  // The mouse's own press too: a choice of an option by automation sends only that one.
  for (const press of ['pointerdown', 'mousedown']) {
    root.addEventListener(press, (event) => {
      const select = selectOf(event);
      if (select) track(select).picked = true;
    });
  }
  root.addEventListener('keydown', (event) => {
    const select = selectOf(event);
    const state = select && states.get(select);
    if (!state) return;
    state.picked = opensPopup(event);
    if (event.key === 'Enter' && select.value !== state.value) {
      // Enter chooses here; the engine would open the popup of the select that takes the focus now.
      event.preventDefault();
      settle(select);
    } else if (event.key === 'Escape' && select.value !== state.value) select.value = state.value;
  });
  root.addEventListener('change', (event) => {
    const select = selectOf(event);
    if (!select) return;
    const state = states.get(select);
    // Without the focus no key can have browsed it: whatever changed it was a choice.
    if (!state) commit(select, document.activeElement);
    else if (state.picked) settle(select);
  });
  root.addEventListener('focusout', (event) => {
    const select = selectOf(event);
    if (!select) return;
    // Without a control to go to (the window lost its focus), the document keeps its focused element.
    settle(select, event.relatedTarget ?? document.activeElement);
    states.delete(select);
  });
}
