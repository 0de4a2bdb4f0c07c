#pragma once
// Hands URLs and file locations to the desktop, never through a shell.
#include <functional>
#include <string>

#include "lib/result.h"

namespace welm {

// Only URLs in the opener's scope are handed on; anything else is refused.
Result<bool, std::string> open_url(const std::string& url);

// Shows an absolute path in the file manager (its folder opened when no file
// manager answers on the session bus). Never waits on the bus: `done` runs
// later on the main loop with the outcome.
void reveal_item_in_dir(const std::string& path, std::function<void(Result<bool, std::string>)> done);

}  // namespace welm
