#pragma once
// Which addresses the link opener hands to the desktop: the page's `opener.openUrl`
// and a link the user follows out of the window.
#include <string_view>

namespace welm {

// The link opener's scope: "mailto:*", "tel:*", "http://*", "https://*".
bool in_opener_scope(std::string_view url);

}  // namespace welm
