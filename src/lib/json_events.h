#pragma once
// A JSON text read from a stream buffer into the events of a SAX handler,
// holding nothing but the text or number being read and one bit for each
// open list or object: a run of structure, literals or white space costs no
// memory, however long it is.
#include <cstddef>
#include <cstdint>
#include <streambuf>

#include <nlohmann/json.hpp>

namespace welm {

// True when the text is exactly one JSON value in valid UTF-8, with only
// white space around it (no byte-order mark, no NUL byte), and the handler
// accepted every event. The events are those nlohmann::json::sax_parse gives
// for such a text; a fault in the text reaches the handler's `parse_error`
// and ends the reading.
//
// A text (a key or a string) longer than `longest_text` bytes reaches the
// handler cut to its first `longest_text + 1` bytes, so that the handler
// sees it is too long; a number keeps its exact value, and only the text
// handed along with a floating-point one is cut so.
bool read_json_events(std::streambuf& text, nlohmann::json_sax<nlohmann::json>& handler,
                      size_t longest_text = SIZE_MAX);

}  // namespace welm
