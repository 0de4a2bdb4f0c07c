#pragma once
// A markup fragment made into one line of plain text.
#include <string>
#include <string_view>

namespace welm::site {

// Tags become spaces, thirteen character references are decoded (each in a
// pass of its own, so a reference escaped twice may decode twice), runs of
// white space become one space, and both ends are trimmed.
std::string clean_text(std::string_view fragment);

namespace detail {
// The steps one after another, each over the whole text: what `clean_text`
// does with text that is not well-formed UTF-8, and what it must equal.
std::string clean_text_in_steps(std::string_view fragment);
}  // namespace detail

}  // namespace welm::site
