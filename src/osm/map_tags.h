#pragma once
// Reading the tags of a map element, which the map data gives as an object
// of texts but does not guarantee to.
#include <string_view>

#include <nlohmann/json.hpp>

namespace welm {

// The tag's value when it is a JSON string, else the empty text (also for
// every tag of an element whose tags are no object).
std::string_view tag_text(const nlohmann::json& tags, std::string_view key);

}  // namespace welm
