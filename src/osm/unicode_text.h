#pragma once
// Unicode-aware pieces of text handling that the map data needs.
#include <string>
#include <string_view>

namespace welm {

// `text` without the characters of the Unicode White_Space property at
// either end (no-break and ideographic spaces included).
std::string_view trim_white_space(std::string_view text);

// `text` with its first character in upper case by the full Unicode mapping
// ("ß" becomes "SS"); the rest stays as it is.
std::string upper_first(std::string_view text);

}  // namespace welm
