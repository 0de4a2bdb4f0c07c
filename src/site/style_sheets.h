#pragma once
// The style text from which colours and fonts are read: the page's style
// blocks, the page markup, and the text of up to three linked sheets.
#include <cstddef>
#include <span>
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
// The longest address the HTTP client sends.
inline constexpr size_t longest_sent_address = 8'000'000;

// The first style text as pieces that follow one another: the contents of
// the style blocks in document order, a line feed between two, then the
// whole markup. Each piece is a part of the markup or a literal.
std::vector<std::string_view> first_style_pieces(std::string_view markup);
// The first style text built from those pieces of `markup`, at its exact
// size; without style blocks it is the markup itself, taken over without a
// copy. The markup is left empty either way, its memory given up.
std::string first_style_text(std::string& markup, std::span<const std::string_view> pieces);

// Absolute http(s) addresses of the first three linked style sheets, leaving
// out Google Fonts and icon-font sheets, in document order.
std::vector<std::string> stylesheet_links(std::string_view markup, const Url& page);

// Fetches each sheet in turn and appends its first characters; a sheet that
// cannot be fetched or read adds nothing. The status is not looked at.
void append_sheets(const HttpClient& client, const std::vector<std::string>& sheets, std::string& style_text);

}  // namespace welm::site
