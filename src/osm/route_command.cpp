/*
 * Handles the route-planning call. It reads the home text and the stops argument and checks that
 * each stop is a pair of numbers. It geocodes a non-blank home, plans the route and resolves with
 * the order, the link and the kilometres.
 */
#include "osm/route_command.h"

#include "lib/unicode_text.h"
#include "osm/place_lookup.h"
#include "osm/route.h"

namespace welm {

namespace {

using nlohmann::json;

// The stops as points, or the reason (worded like the shell's own) why not.
Result<std::vector<GeoPoint>, std::string> read_stops(const json& stops) {
  // The first stop that is not exactly two numbers ends the reading with its reason; the pair is
  // read as lat, then lon.
  if (!stops.is_array()) return fail("invalid type: " + describe_json_value(stops) + ", expected a sequence");
  std::vector<GeoPoint> points;
  points.reserve(stops.size());
  for (const json& stop : stops) {
    if (!stop.is_array()) return fail("invalid type: " + describe_json_value(stop) + ", expected a tuple of size 2");
    if (stop.size() != 2) return fail("invalid length " + std::to_string(stop.size()) + ", expected a tuple of size 2");
    for (const json& number : stop) {
      if (!number.is_number()) return fail("invalid type: " + describe_json_value(number) + ", expected f64");
    }
    points.push_back({stop[0].get<double>(), stop[1].get<double>()});
  }
  return points;
}

}  // namespace

void command_plan_route(const Call& call) {
  const auto home_text = call.arg_string("home");
  if (!home_text) return;
  const auto stops_arg = call.arg_json("stops");
  if (!stops_arg) return;
  const auto stops = read_stops(*stops_arg);
  if (!stops) return call.reject(invalid_args_text("stops", call.name(), stops.error()));
  // Refused here because plan_route needs at least one stop.
  if (stops->empty()) return call.reject("Keine Betriebe ausgewählt.");

  std::optional<GeoPoint> home;
  const std::string_view home_place = trim_white_space(*home_text);
  // Blank home text means no home, so the route starts at the first stop.
  if (!home_place.empty()) {
    const auto client = call.http_client(&AppState::api_client);
    if (!client) return;
    // An unknown or unreachable home only drops the start of the route.
    if (const auto found = lookup_place(*client, call.app_state().origins.photon, home_place)) {
      home = GeoPoint{found->lat, found->lon};
    }
  }

  const RoutePlan plan = plan_route(home, *stops);
  // ordered_json keeps order, url and km in this order in the answer.
  nlohmann::ordered_json answer;
  answer["order"] = plan.order;
  answer["url"] = plan.url;
  answer["km"] = plan.km;
  call.resolve(answer);
}

}  // namespace welm
