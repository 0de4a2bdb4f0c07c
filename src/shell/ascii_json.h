#pragma once
// Answers and events cross to the page as JSON text. The page's engine keeps
// a text of ASCII alone at one byte a character; one character beyond ASCII
// makes it two bytes a character, and the whole text is then converted,
// copied and parsed at twice the size.
#include <string>
#include <string_view>

namespace welm {

// Appends `json` with every character beyond ASCII written as a \u escape (a
// pair of them beyond U+FFFF): the same JSON value in ASCII alone. Such
// characters stand only inside texts, where the escape means the same; a
// broken UTF-8 sequence becomes \ufffd.
void append_ascii_json(std::string& out, std::string_view json);

// `head`, the ASCII form of `json` and `tail`, written in json's own buffer
// when its capacity holds them all: an answer of megabytes then goes on to
// the page without a second buffer. Without that room it takes a new one.
std::string wrap_ascii_json(std::string_view head, std::string json, std::string_view tail);

}  // namespace welm
