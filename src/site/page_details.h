#pragma once
// The second half of reading a page: images and logo, footer texts, the page
// text's phone number, opening hours and form of address.
#include <string_view>

#include "lib/url.h"
#include "site/site_analysis.h"

namespace welm::site {

void read_page_details(std::string_view markup, std::string_view script_free, const Url& page,
                       SiteAnalysis& record);

}  // namespace welm::site
