#pragma once
// The data file's JSON form: two spaces per level, object members in the
// byte order of their keys, texts escaped only where JSON requires it,
// numbers in the shortest form that reads back to the same value.
#include <string>

#include <nlohmann/json.hpp>

namespace welm {

// Throws the JSON library's type error for a text that is not valid UTF-8.
// Recurses once per level: callers pass values whose depth they checked.
std::string pretty_json_text(const nlohmann::json& value);

// A non-integral number as the data file writes it: the shortest digits that
// read back exactly, placed as "0.001", "12.5", "1e+21" or "1000.0".
std::string json_float_text(double value);

}  // namespace welm
