#pragma once
// Reading a JSON text that comes from outside the program: a stored file, a
// server's answer or a message of the page.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/result.h"

namespace welm {

// Nesting deeper than this counts as unreadable: writing such a value back
// out recurses once per level and could overrun the stack.
inline constexpr int max_json_depth = 128;

enum class JsonReadError { invalid, too_deep };

// Exactly one JSON value in valid UTF-8 with at most `depth_limit` levels of
// objects and lists; white space (space, tab, line feed, carriage return)
// may surround it, anything else (a byte-order mark included) makes it
// unreadable. The reader never recurses, whatever the input.
Result<nlohmann::json, JsonReadError> read_json_text(std::string_view text, int depth_limit = max_json_depth);

// `read_json_text` with the common limit, without telling why it failed.
std::optional<nlohmann::json> parse_json_document(std::string_view text);

// True when `value` has at most `depth_limit` levels of objects and lists.
// Looks no deeper than one level past the limit.
bool json_depth_within(const nlohmann::json& value, int depth_limit = max_json_depth);

}  // namespace welm
