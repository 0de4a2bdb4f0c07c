/*
 * Turns a website tag into a parsed URL, sorts its host into social network, site builder or
 * ordinary site against two fixed domain lists, and gives the first score that kind earns.
 * normalize_website feeds website_kind, and the kind together with the stored website text goes to
 * first_score; website_kind_text names a kind as a string.
 */
#include "osm/website_kind.h"

#include <algorithm>
#include <array>

#include "lib/host_names.h"

namespace welm {

namespace {

// Tested in this order; social networks before site builders.
constexpr std::array<std::string_view, 10> social_domains = {
    "facebook.com", "instagram.com", "tiktok.com", "linkedin.com", "xing.com",
    "youtube.com",  "twitter.com",   "x.com",      "linktr.ee",    "wa.me",
};

// Only reached when no social domain matched.
constexpr std::array<std::string_view, 11> builder_domains = {
    "jimdo.com",    "jimdofree.com", "jimdosite.com", "wixsite.com", "business.site",         "site123.me",
    "webnode.page", "webnode.com",   "beepworld.de",  "npage.de",    "homepage-baukasten.de",
};

// True as soon as domain_matches accepts one entry of the list.
template <size_t N>
bool on_any(const std::array<std::string_view, N>& domains, std::string_view host) {
  for (const auto domain : domains) {
    if (domain_matches(host, domain)) return true;
  }
  return false;
}

}  // namespace

// The switch covers every enumerator. Any value outside them also falls through to "none".
const char* website_kind_text(WebsiteKind kind) {
  switch (kind) {
    case WebsiteKind::social: return "social";
    case WebsiteKind::builder: return "builder";
    case WebsiteKind::site: return "site";
    case WebsiteKind::none: break;
  }
  return "none";
}

std::optional<Url> normalize_website(std::string_view text) {
  std::string_view piece;
  for (size_t at = 0; at <= text.size() && piece.empty();) {
    const size_t end = std::min(text.find_first_of("; \t\n", at), text.size());
    piece = text.substr(at, end - at);
    at = end + 1;
  }
  if (piece.empty()) return std::nullopt;
  const bool has_scheme = piece.starts_with("http://") || piece.starts_with("https://");
  const std::string address = has_scheme ? std::string(piece) : "https://" + std::string(piece);
  auto url = parse_url(address);
  // A host without a dot, such as "localhost", gives nothing.
  if (!url || !url->host || url->host->find('.') == std::string::npos) return std::nullopt;
  return url;
}

WebsiteKind website_kind(const std::optional<Url>& url) {
  if (!url) return WebsiteKind::none;
  const std::string host_text = url->host_name();
  // The host passes through strip_www before both list checks.
  const std::string_view host = strip_www(host_text);
  if (on_any(social_domains, host)) return WebsiteKind::social;
  if (on_any(builder_domains, host)) return WebsiteKind::builder;
  return WebsiteKind::site;
}

// No website scores 100, and a social-only site scores 90 with its host in the reason. A builder
// site or ordinary site leaves the score empty so the audit decides. The text is parsed again
// here; if it does not parse, the parentheses stay empty.
FirstScore first_score(WebsiteKind kind, const std::string& website) {
  switch (kind) {
    case WebsiteKind::none: return {100, {"Keine Website gefunden"}};
    case WebsiteKind::social: {
      const auto url = parse_url(website);
      const std::string host = url ? url->host_name() : std::string();
      return {90, {"Nur Social Media (" + std::string(strip_www(host)) + ")"}};
    }
    case WebsiteKind::builder:
    case WebsiteKind::site: break;
  }
  return {std::nullopt, {}};
}

}  // namespace welm
