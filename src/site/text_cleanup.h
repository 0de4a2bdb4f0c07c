#pragma once
// A markup fragment made into one line of plain text.
#include <string>
#include <string_view>

namespace welm::site {

// Tags become spaces, thirteen character references are decoded (each in a
// pass of its own, so a reference escaped twice may decode twice), runs of
// white space become one space, and both ends are trimmed.
std::string clean_text(std::string_view fragment);

}  // namespace welm::site
