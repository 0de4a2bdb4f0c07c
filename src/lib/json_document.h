#pragma once
// Reading a JSON text that comes from outside the program: a stored file or a
// server's answer.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace welm {

// Nesting deeper than this counts as unreadable: writing such a value back
// out recurses once per level and could overrun the stack.
inline constexpr int max_json_depth = 128;

// Exactly one JSON value in valid UTF-8; white space (space, tab, line feed,
// carriage return) may surround it, anything else (a byte-order mark
// included) makes it unreadable.
std::optional<nlohmann::json> parse_json_document(std::string_view text);

}  // namespace welm
