#pragma once
// A business's website tag turned into an address, the kind of site it is,
// and the first score that kind earns before any audit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/url.h"

namespace welm {

enum class WebsiteKind { none, social, builder, site };

// "none", "social", "builder" or "site".
const char* website_kind_text(WebsiteKind kind);

// The first address in a tag value (pieces split at ";", blank, tab, line
// feed), given "https://" when it has no http(s) scheme; nothing unless it
// parses and its host holds a dot.
std::optional<Url> normalize_website(std::string_view text);

WebsiteKind website_kind(const std::optional<Url>& url);

struct FirstScore {
  std::optional<int> score;  // none: the audit decides
  std::vector<std::string> reasons;
};

FirstScore first_score(WebsiteKind kind, const std::string& website);

}  // namespace welm
