#pragma once
// The command `analyze_site`: one business website read in depth.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/call.h"
#include "lib/http_client.h"
#include "lib/url.h"
#include "site/site_analysis.h"

namespace welm {

namespace site {

inline constexpr char invalid_address_text[] = "Ungültige Adresse";
inline constexpr char unreachable_text[] = "Seite nicht erreichbar";
// A page is read no further; a larger one counts as a body that cannot be read.
inline constexpr size_t page_byte_cap = 32 * 1024 * 1024;

// The whole analysis of the address as passed; failures of the site come back
// in `error`.
SiteAnalysis analyze_site(const HttpClient& client, std::string_view address_text);

// Appends the text of the linked style sheets (absolute addresses) to the style text.
using SheetReader = std::function<void(const std::vector<std::string>& sheets, std::string& style_text)>;

// The analysis of the page's decoded markup, fetched from `page`; the linked
// sheets come through `read_sheets`. The markup becomes part of the style text.
SiteAnalysis analyze_page(std::string markup, const Url& page, const SheetReader& read_sheets);

}  // namespace site

void command_analyze_site(const Call& call);

}  // namespace welm
