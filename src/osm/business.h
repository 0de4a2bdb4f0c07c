#pragma once
// One found business, as the search answers it and the page keeps it as a lead.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "osm/website_kind.h"

namespace welm {

struct Business {
  std::string id;  // "node/123": the page recognises a known lead by it
  std::string name;
  std::string type;
  std::string address;  // street line and town line joined by ", "
  std::string city;
  std::string phone;
  std::string email;
  std::string website;
  WebsiteKind kind = WebsiteKind::none;
  std::optional<int> score;
  std::vector<std::string> reasons;
  double lat = 0;
  double lon = 0;
  double km = 0;
  std::string category;
  std::string hours;
  std::vector<std::string> facts;
};

// The 17 keys, always all present, in the page's order.
nlohmann::ordered_json business_json(const Business& business);

}  // namespace welm
