#pragma once
// The most frequent colours and the font families of a style text.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace welm::site {

// At most six "#rrggbb" colours, greys left out, the most frequent first
// (equal counts in byte order of the colour).
std::vector<std::string> collect_design(std::string_view style_text);
// The same for a style text given as pieces that follow one another, which
// is then never built whole.
std::vector<std::string> collect_design(std::span<const std::string_view> style_pieces);

// At most four family names: Google Fonts families first, then the first
// family of each font-family declaration that is no generic, system or icon font.
std::vector<std::string> collect_fonts(std::string_view style_text);

}  // namespace welm::site
