#pragma once
// One fetched page read into an analysis record with fixed patterns.
#include <string_view>

#include "lib/url.h"
#include "site/site_analysis.h"

namespace welm::site {

// Every key but `fonts` and `error`; `colors` holds the theme colours only.
// Relative links resolve against `page`, the address that was asked for.
SiteAnalysis extract_page(std::string_view markup, const Url& page);

}  // namespace welm::site
