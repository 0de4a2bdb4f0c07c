/*
 * Plans a tour by greedy nearest neighbour and turns it into a directions link. visiting_order
 * picks each next stop from the current point. plan_route sums the legs from home through the
 * ordered stops, then writes the start as origin, the last stop as destination and those between
 * as waypoints.
 */
#include "osm/route.h"

#include "osm/distance.h"
#include "osm/number_text.h"

namespace welm {

namespace {

std::vector<size_t> visiting_order(const std::optional<GeoPoint>& home, const std::vector<GeoPoint>& stops) {
  std::vector<size_t> remaining(stops.size());
  for (size_t i = 0; i < remaining.size(); ++i) remaining[i] = i;
  std::vector<size_t> order;
  order.reserve(stops.size());
  GeoPoint current = home ? *home : stops.front();
  while (!remaining.empty()) {
    size_t best = 0;
    if (remaining.size() > 1) {
      double best_km = distance_km(current.lat, current.lon, stops[remaining[0]].lat, stops[remaining[0]].lon);
      for (size_t i = 1; i < remaining.size(); ++i) {
        const double km = distance_km(current.lat, current.lon, stops[remaining[i]].lat, stops[remaining[i]].lon);
        // Strict less keeps the earlier candidate on a tie, and `remaining` stays ascending after
        // each erase, so equal distances go to the lower stop index.
        if (total_order_less(km, best_km)) {
          best = i;
          best_km = km;
        }
      }
    }
    order.push_back(remaining[best]);
    current = stops[remaining[best]];
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
  }
  return order;
}

std::string point_text(const GeoPoint& point) { return six_decimals(point.lat) + "," + six_decimals(point.lon); }

}  // namespace

RoutePlan plan_route(const std::optional<GeoPoint>& home, const std::vector<GeoPoint>& stops) {
  RoutePlan plan;
  if (stops.empty()) return plan;
  plan.order = visiting_order(home, stops);

  std::vector<GeoPoint> tour;
  if (home) tour.push_back(*home);
  for (const size_t index : plan.order) tour.push_back(stops[index]);
  for (size_t i = 1; i < tour.size(); ++i) {
    plan.km += distance_km(tour[i - 1].lat, tour[i - 1].lon, tour[i].lat, tour[i].lon);
  }

  std::vector<std::string> visited;
  for (const size_t index : plan.order) visited.push_back(point_text(stops[index]));
  const std::string origin = home ? point_text(*home) : visited.front();
  // Without a home the first visited stop is already the origin, so waypoints begin at the second;
  // the last stop is the destination and never a waypoint.
  const size_t first_waypoint = home ? 0 : 1;
  std::string waypoints;
  for (size_t i = first_waypoint; i + 1 < visited.size(); ++i) {
    // %7C is the percent-encoded | that separates waypoints.
    if (!waypoints.empty()) waypoints += "%7C";
    waypoints += visited[i];
  }

  plan.url = "https://www.google.com/maps/dir/?api=1&origin=" + origin + "&destination=" + visited.back() +
             "&travelmode=" + (plan.km < 4 ? "walking" : "driving");
  if (!waypoints.empty()) plan.url += "&waypoints=" + waypoints;
  return plan;
}

}  // namespace welm
