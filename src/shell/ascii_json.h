#pragma once
// Answers and events cross to the page as JSON text. The page's engine keeps
// a text of ASCII alone at one byte a character; one character beyond ASCII
// makes it two bytes a character, and the whole text is then converted,
// copied and parsed at twice the size.
#include <cstddef>
#include <string>
#include <string_view>

namespace welm {

// Appends `json` with every character beyond ASCII written as a \u escape (a
// pair of them beyond U+FFFF): the same JSON value in ASCII alone. Such
// characters stand only inside texts, where the escape means the same; a
// broken UTF-8 sequence becomes \ufffd.
void append_ascii_json(std::string& out, std::string_view json);

// `head`, `json` in that ASCII form and `tail` as one text, with `room` bytes
// more kept free behind its end. Written in json's own buffer when its
// capacity holds it all, else in one new buffer sized once: an answer of
// megabytes is then neither copied as it grows nor when a toolkit frames it
// for its engine, and with the room, not copied at all.
std::string wrap_ascii_json(std::string_view head, std::string json, std::string_view tail, size_t room = 0);

}  // namespace welm
