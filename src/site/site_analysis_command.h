#pragma once
// The command `analyze_site`: one business website read in depth.
#include <string_view>

#include "lib/call.h"
#include "lib/http_client.h"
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

}  // namespace site

void command_analyze_site(const Call& call);

}  // namespace welm
