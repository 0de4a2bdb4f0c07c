#pragma once
// Small Unicode helpers for texts taken from web pages (UTF-8).
#include <cstddef>
#include <string>
#include <string_view>

namespace welm::site {

// The 25 code points of the Unicode White_Space property.
bool is_white_space(char32_t code_point);
// Letters of any script, marks, decimal digits, connector punctuation and
// the two join controls: what a Unicode word boundary looks at.
bool is_word_char(char32_t code_point);

// The code point that starts at `at`, and the one that ends at `at`;
// U+FFFD for a broken sequence, none (0xFFFFFFFF) at the ends of the text.
inline constexpr char32_t no_code_point = 0xFFFFFFFF;
char32_t code_point_at(std::string_view text, size_t at);
char32_t code_point_before(std::string_view text, size_t at);

// White space removed at both ends; a part of the text itself.
std::string_view trim_white(std::string_view text);
// The full Unicode lower-case mapping.
std::string lower_case(std::string_view text);
// The first `count` characters (Unicode scalar values), or the whole text.
std::string_view first_chars(std::string_view text, size_t count);

bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);

}  // namespace welm::site
