#pragma once
// Hands URLs and file locations to the desktop, never through a shell.
#include <string>

#include "lib/result.h"

namespace welm {

// Only URLs in the opener's scope are handed on; anything else is refused.
Result<bool, std::string> open_url(const std::string& url);

// Shows an absolute path in the file manager (its folder opened when no file
// manager answers on the session bus).
Result<bool, std::string> reveal_item_in_dir(const std::string& path);

}  // namespace welm
