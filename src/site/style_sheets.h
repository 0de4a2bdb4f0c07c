#pragma once
// The style text from which colours and fonts are read: the page's style
// blocks, the page markup, and the text of up to three linked sheets.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/http_client.h"
#include "lib/url.h"

namespace welm::site {

inline constexpr size_t max_sheets = 3;
inline constexpr size_t sheet_chars = 400000;
// A sheet is read no further: its first characters are all that is kept.
inline constexpr size_t sheet_byte_cap = 4 * 1024 * 1024;

// The style blocks' contents joined by line feeds, then the whole markup.
std::string first_style_text(std::string_view markup);
// The same built around the markup itself, which a page of megabytes then
// needs no second copy of; the length of what was put before it.
size_t put_style_blocks_before(std::string& markup);

// Absolute http(s) addresses of the first three linked style sheets, leaving
// out Google Fonts and icon-font sheets, in document order.
std::vector<std::string> stylesheet_links(std::string_view markup, const Url& page);

// Fetches each sheet in turn and appends its first characters; a sheet that
// cannot be fetched or read adds nothing. The status is not looked at.
void append_sheets(const HttpClient& client, const std::vector<std::string>& sheets, std::string& style_text);

}  // namespace welm::site
