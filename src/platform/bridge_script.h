#pragma once
#include <string_view>

namespace welm {

// Defines `__SHELL__` on the page before its scripts run.
std::string_view bridge_script();
// Opens links with target "_blank" (or Ctrl/Shift-clicked) with the system's handler.
std::string_view link_click_script();

}  // namespace welm
