#pragma once
// A visiting order through chosen businesses and its directions link.
#include <optional>
#include <string>
#include <vector>

namespace welm {

struct GeoPoint {
  double lat = 0;
  double lon = 0;
};

struct RoutePlan {
  std::vector<size_t> order;  // indexes into the stops, in visiting order
  std::string url;            // the map service's directions link
  double km = 0;              // home to the first stop counts, the way back does not
};

// Nearest neighbour from the home (else from the first stop); equal
// distances go to the lower index. `stops` must not be empty.
RoutePlan plan_route(const std::optional<GeoPoint>& home, const std::vector<GeoPoint>& stops);

}  // namespace welm
