/*
 * UTF-8 helpers built on ICU. One trims Unicode white space from both ends and returns a view into
 * the input without copying. The other upper-cases only the first code point, using the root
 * locale's full mapping.
 */
#include "osm/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace welm {

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    // A malformed sequence gives c < 0 and stops the scan, so invalid bytes are kept rather than
    // trimmed.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c = 0;
    // Stepping back never goes below start, so the two scans cannot cross. A text made only of
    // white space ends with start == end, giving an empty view.
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t end = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, end, static_cast<int32_t>(text.size()), c);
  if (c < 0) return std::string(text);  // not UTF-8: leave it alone
  std::string upper;
  // The full mapping can lengthen the text: "ßa" gives "SSa".
  icu::UnicodeString(c).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
  upper.append(text.substr(static_cast<size_t>(end)));
  return upper;
}

}  // namespace welm
