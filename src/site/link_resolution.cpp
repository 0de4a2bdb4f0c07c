/*
 * Resolves a link against a base address through parse_url, keeping only results whose is_http()
 * holds; resolve_link returns that address as href text.
 */
#include "site/link_resolution.h"

#include <utility>

#include "lib/unicode_text.h"

namespace welm::site {

std::optional<Url> resolve_link_url(const Url& base, std::string_view href) {
  auto parsed = parse_url(trim_white_space(href), &base);
  if (!parsed || !parsed->is_http()) return std::nullopt;
  return parsed;
}

std::optional<std::string> resolve_link(const Url& base, std::string_view href) {
  auto parsed = resolve_link_url(base, href);
  if (!parsed) return std::nullopt;
  return std::move(*parsed).href();
}

}  // namespace welm::site
