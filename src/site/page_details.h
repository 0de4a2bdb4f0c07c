#pragma once
// The second half of reading a page: images and logo, footer texts, the page
// text's phone number, opening hours and form of address.
#include <string_view>

#include "lib/url.h"
#include "site/site_analysis.h"

namespace welm::site {

void read_page_details(std::string_view markup, std::string_view script_free, const Url& page,
                       SiteAnalysis& record);

namespace detail {
// Whether the probe text of an img tag, its source, alt text and class
// joined by spaces and lower-cased, contains `word` ("logo", "icon",
// "pixel"), found without building that text.
bool probe_holds(std::string_view source, std::string_view alt, std::string_view css_class, std::string_view word);
}  // namespace detail

}  // namespace welm::site
