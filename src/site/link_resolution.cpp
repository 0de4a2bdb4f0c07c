#include "site/link_resolution.h"

#include "lib/unicode_text.h"

namespace welm::site {

std::optional<std::string> resolve_link(const Url& base, std::string_view href) {
  const auto parsed = parse_url(trim_white_space(href), &base);
  if (!parsed || !parsed->is_http()) return std::nullopt;
  return parsed->href();
}

}  // namespace welm::site
