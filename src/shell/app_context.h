#pragma once
// The compiled-in configuration: identity, the window, the content security
// policy. Nothing of it is read from a file or changed at run time.
#include <string>

#include "lib/app_identity.h"

namespace welm {

struct WindowConfig {
  std::string label = "main";
  std::string title = "Welm";
  std::string start_page = "/index.html";
  int width = 1320, height = 880;          // content size at start
  int min_width = 420, min_height = 560;   // no maximum
  std::string background = "#" WELM_WINDOW_COLOR;  // "#rrggbb", opaque: the page's own dark main colour
};

struct AppContext {
  std::string product_name = "Welm";
  std::string version = WELM_VERSION;
  std::string identifier = app_identifier;
  std::string description = "Lokale Betriebe ohne gute Website finden und als Kunden gewinnen";
  WindowConfig window;
  std::string content_security_policy;  // sent with every HTML answer
};

// The policy's six directives. The page's scripts come only from the own
// origin; the shell's own scripts are user scripts, outside the page's policy.
std::string content_security_policy();

// Builds the context on a thread with an 8 MiB stack and waits for it; a
// thread that cannot be created or that fails ends the process with 101.
// Kept on every platform: a large generated context could overflow the 1 MiB main-thread stack of Windows.
AppContext build_context_on_thread();

}  // namespace welm
