#pragma once
// Hands URLs and file locations to the desktop, never through a shell.
#include <functional>
#include <string>

#include "lib/result.h"

namespace welm {

// Hands `uri` to the system's handler for its scheme. The caller decides
// what may go: the page's links only within the opener's scope (access.h).
Result<Nothing, std::string> open_uri(const std::string& uri);

// Shows an absolute path in the file manager (its folder opened when no file
// manager answers on the session bus). Never waits on the bus: `done` runs
// later on the main loop with the outcome.
void reveal_item_in_dir(const std::string& path, std::function<void(Result<Nothing, std::string>)> done);

}  // namespace welm
