#pragma once
// The page's messages to the back end: each one JSON text, an object such as
// {"kind":"invoke","cmd":"search","args":{...}} or
// {"kind":"shell","op":"opener.openUrl","url":"..."}.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/json_document.h"
#include "lib/result.h"

namespace welm {

// The message's head: its leading text members, read without reading the
// rest. Fields not found before the first object or list stay empty.
struct PageEnvelope {
  std::string kind;
  std::string command;    // "cmd" of an invoke
  std::string operation;  // "op" of a shell operation
};
PageEnvelope peek_envelope(std::string_view text);

// The same members found anywhere on the whole message's top level, nested
// values skipped, a later member of a name counting as in the message read
// whole: for a message whose head names nothing. It reads through a message
// too deep to be read whole, but stops at a lone surrogate escape
// (`replace_lone_surrogate_escapes` first).
PageEnvelope read_top_level_envelope(std::string_view text);

// The message and the arguments inside it may nest as deep as a stored
// document (the message and its arguments add two levels).
inline constexpr int page_message_depth = max_json_depth + 2;

// The whole message. A lone UTF-16 surrogate escape in any text reads as
// U+FFFD: the page's own strings may hold one, and they must stay storable.
Result<nlohmann::json, JsonReadError> read_page_message(std::string text);

// The text member `key` of a message read whole; empty when it is missing or no text.
std::string text_field(const nlohmann::json& message, const char* key);

// Rewrites each "\uD800"-like escape that is not half of a pair to "\uFFFD",
// in place; escaped backslashes are left alone.
void replace_lone_surrogate_escapes(std::string& text);

}  // namespace welm
