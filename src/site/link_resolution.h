#pragma once
// Link addresses of a page made absolute.
#include <optional>
#include <string>
#include <string_view>

#include "lib/url.h"

namespace welm::site {

// The href, trimmed and resolved against the page address, when it gives an
// http or https address; none otherwise.
std::optional<std::string> resolve_link(const Url& base, std::string_view href);
// The same address parsed, for a caller that needs its parts as well.
std::optional<Url> resolve_link_url(const Url& base, std::string_view href);

}  // namespace welm::site
