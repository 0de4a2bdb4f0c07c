#pragma once
// Map elements of the search's answer turned into business records: which
// elements count, their address, contacts, website, first score and distance.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "osm/business.h"

namespace welm {

// Name and address of every business one search has kept so far.
using DedupeSet = std::unordered_set<std::string>;

// One business, or nothing when the element has no name, is a chain's
// branch, has no coordinates, was seen before in this search or has no
// identity. The dedupe key is recorded before the identity check.
std::optional<Business> business_from_element(const nlohmann::json& element, DedupeSet& seen, double centre_lat,
                                              double centre_lon);

// Highest score first (none counts as 50), then nearest; stable.
void sort_businesses(std::vector<Business>& businesses);

// The businesses of a map-data answer's `elements`, sorted; none when the
// answer has no list of elements.
std::vector<Business> businesses_from_answer(const nlohmann::json& answer, double centre_lat, double centre_lon);

}  // namespace welm
