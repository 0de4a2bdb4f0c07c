// The geocoder's answer for one place: a name and two coordinates, or a
// German text for the user; then the map-data query around that place.
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "osm/overpass_query.h"
#include "osm/place_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto place = welm::read_place_answer(welm::fuzz::input_text(data, size), "Musterstadt");
  if (!place) {
    FUZZ_CHECK(!place.error().empty() && welm::fuzz::is_valid_utf8(place.error()));
    return 0;
  }
  // The search answers the name to the page and builds its query on the coordinates.
  (void)nlohmann::json(place->name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string query = welm::build_overpass_query({"handwerk", "gastro"}, 5000, place->lat, place->lon);
  FUZZ_CHECK(welm::fuzz::is_valid_utf8(query));
  return 0;
}
