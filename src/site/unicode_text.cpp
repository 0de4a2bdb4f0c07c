/*
 * Helpers over UTF-8 text from web pages: code-point classes, reading one code point that starts
 * or ends at a byte offset through ICU's UTF-8 macros, trimming, lower-casing, cutting by
 * character count, and plain substring tests. Trimming is built on `code_point_at`,
 * `code_point_before` and `is_white_space`; a broken sequence reads as U+FFFD, which is not white
 * space, so it stops the trim.
 */
#include "site/unicode_text.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace welm::site {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_word_char(char32_t c) {
  if (c == no_code_point) return false;
  // The two join controls are neither Alphabetic nor of any category below, so they are let in by
  // name.
  if (c == 0x200C || c == 0x200D) return true;
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(cp)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION: return true;
    default: return false;
  }
}

char32_t code_point_at(std::string_view text, size_t at) {
  if (at >= text.size()) return no_code_point;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = 0;
  UChar32 c = 0;
  // A sequence is at most four bytes; the cap also keeps the length within int32_t for texts
  // longer than 2 GiB.
  const auto length = static_cast<int32_t>(std::min(text.size() - at, size_t{4}));
  U8_NEXT(bytes + at, i, length, c);
  // ICU yields a negative value for a malformed or cut-off sequence.
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

char32_t code_point_before(std::string_view text, size_t at) {
  if (at == 0 || at > text.size()) return no_code_point;
  // The sequence that ends at `at` starts at most four bytes before it; near the start the window
  // begins at byte 0.
  const size_t from = at >= 4 ? at - 4 : 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data() + from);
  auto i = static_cast<int32_t>(at - from);
  UChar32 c = 0;
  U8_PREV(bytes, 0, i, c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

std::string_view trim_white(std::string_view text) {
  while (!text.empty()) {
    const char32_t c = code_point_at(text, 0);
    if (!is_white_space(c)) break;
    // White space lies below U+10000, so its length is 1 to 3 bytes; for example, U+3000 removes
    // 3.
    text.remove_prefix(c < 0x80 ? 1 : c < 0x800 ? 2 : 3);
  }
  while (!text.empty()) {
    const char32_t c = code_point_before(text, text.size());
    if (!is_white_space(c)) break;
    text.remove_suffix(c < 0x80 ? 1 : c < 0x800 ? 2 : 3);
  }
  return text;
}

std::string lower_case(std::string_view text) {
  bool ascii = true;
  for (const char byte : text) ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
  std::string out;
  // Under the root locale only A–Z change among ASCII characters, so ICU is skipped.
  if (ascii) {
    out.assign(text);
    for (char& byte : out) {
      if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    }
    return out;
  }
  // The root locale applies no language-specific rules, such as Turkish dotted and dotless i.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

std::string_view first_chars(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    // Only lead bytes count as characters. For "äb" (C3 A4 62) with count 1, the lead at byte 2 is
    // the second one, so the result is the two bytes of "ä"; a count of 0 gives an empty view.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // inside a character
    if (seen == count) return text.substr(0, at);
    ++seen;
  }
  return text;
}

// substr clamps to the text, so a prefix longer than the text compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace welm::site
