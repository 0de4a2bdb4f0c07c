#pragma once
// The trade of a business as the page shows it, the category that chooses
// its trade profile, and the fact lines that a preview website can use; all
// read from the element's tags alone.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace welm {

// A short German label, never empty.
std::string type_label(const nlohmann::json& tags);

// One of handwerk, gastro, beauty, gesundheit, handel, dienst.
std::string category_key(const nlohmann::json& tags);

// German one-line facts (cuisine, service, seating, access, description…).
std::vector<std::string> business_facts(const nlohmann::json& tags);

}  // namespace welm
