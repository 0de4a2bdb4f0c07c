#pragma once
// Unicode-aware text handling for map data, page texts and the audit (UTF-8).
#include <cstddef>
#include <string>
#include <string_view>

namespace welm {

// The 25 code points of the Unicode White_Space property (no-break and
// ideographic spaces included).
bool is_white_space(char32_t code_point);
// Letters of any script, marks, decimal digits, connector punctuation and
// the two join controls: what a Unicode word boundary looks at.
bool is_word_char(char32_t code_point);

// Well-formed UTF-8 as the Unicode standard defines it.
bool is_valid_utf8(std::string_view bytes);

// The code point that starts at `at`, and the one that ends at `at`;
// U+FFFD for a broken sequence, none (0xFFFFFFFF) at the ends of the text.
inline constexpr char32_t no_code_point = 0xFFFFFFFF;
char32_t code_point_at(std::string_view text, size_t at);
char32_t code_point_before(std::string_view text, size_t at);

// White space removed at both ends; a part of the text itself. A broken
// sequence counts as text and stops the trimming.
std::string_view trim_white_space(std::string_view text);

// The first `count` characters (Unicode scalar values), or the whole text.
std::string_view first_chars(std::string_view text, size_t count);

// UTF-8 with every invalid sequence replaced by U+FFFD; a declared
// character set is deliberately not honoured.
std::string decode_utf8_lossy(std::string_view bytes);

// Full Unicode lower-casing (root locale: "ß" stays, "İ" becomes "i̇",
// final sigma); an invalid sequence becomes U+FFFD, so the result is always
// valid UTF-8.
std::string to_lower_unicode(std::string_view text);

// `text` with its first character in upper case by the full Unicode mapping
// ("ß" becomes "SS"); the rest stays as it is. Text that does not start with
// valid UTF-8 is left alone.
std::string upper_first(std::string_view text);

}  // namespace welm
