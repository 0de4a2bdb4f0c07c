#pragma once
// Case rules of protocol words (header names, schemes, charset labels): ASCII
// letters only, whatever the locale, other bytes untouched.
#include <string>
#include <string_view>

namespace welm {

char to_lower_ascii(char c);
std::string to_lower_ascii(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace welm
