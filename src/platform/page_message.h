#pragma once
// One message that the page sends through the bridge, as JSON text.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace welm {

// The message's object: {"kind": "invoke", "cmd": …, "args": {…}} or
// {"kind": "shell", "op": …, …}; nothing when the text is no JSON object.
std::optional<nlohmann::json> read_page_message(const std::string& text);

}  // namespace welm
