/*
 * Lower-cases and compares text by the ASCII letters A to Z alone, byte by byte, with no locale.
 */
#include "lib/ascii_text.h"

#include <algorithm>

namespace welm {

char to_lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower_ascii(c);
  return out;
}

// Sizes are compared first, so std::equal never reads past the end of b.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return to_lower_ascii(x) == to_lower_ascii(y); });
}

}  // namespace welm
