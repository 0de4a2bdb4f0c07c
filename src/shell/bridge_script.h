#pragma once
// The user scripts the window runs before the page's own: the page's files
// `bridge.js` and `link_clicks.js`, each called with what it needs.
#include <string>

namespace welm {

// Defines `__SHELL__` on the page; the writer's commands, named from the
// command table, share one lane there.
std::string bridge_script();
// Opens links with target "_blank" (or Ctrl/Shift-clicked) with the system's handler.
std::string link_click_script();

}  // namespace welm
