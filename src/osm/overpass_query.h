#pragma once
// The map-data query of a search: one clause per selector of every chosen
// trade category, around the place.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace welm {

struct TradeCategory {
  const char* key;    // as the page sends it in `cats`
  const char* label;  // the page shows its own copy
  std::vector<const char*> selectors;  // tag filters, one clause each
};

// The six categories in the order of their clauses.
std::span<const TradeCategory> trade_categories();

// 300 to 15000 metres.
uint32_t clamp_radius(uint32_t radius);

// The whole query text; a category whose key is not in `cats` (byte for
// byte) takes no part, and one named twice takes part once.
std::string build_overpass_query(const std::vector<std::string>& cats, uint32_t radius, double lat, double lon);

}  // namespace welm
