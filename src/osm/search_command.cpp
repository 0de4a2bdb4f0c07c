#include "osm/search_command.h"

#include "lib/unicode_text.h"
#include "osm/business_records.h"
#include "osm/map_data_request.h"
#include "osm/overpass_query.h"
#include "osm/place_lookup.h"

namespace welm {

namespace {

// The businesses of one answer, built element by element while it arrives.
class BusinessCollector final : public ElementSink {
 public:
  BusinessCollector(double centre_lat, double centre_lon) : lat_(centre_lat), lon_(centre_lon) {}

  void restart() override {
    seen_ = DedupeSet();
    businesses_ = std::vector<Business>();
  }

  bool take(const nlohmann::json& element) override {
    if (auto business = business_from_element(element, seen_, lat_, lon_)) businesses_.push_back(std::move(*business));
    // Every element that got as far as its dedupe key is kept there.
    return seen_.size() <= max_kept_elements;
  }

  std::vector<Business> take_businesses() { return std::move(businesses_); }

 private:
  double lat_;
  double lon_;
  DedupeSet seen_;
  std::vector<Business> businesses_;
};

}  // namespace

void command_search(const Call& call) {
  const auto place_arg = call.arg_string("place");
  if (!place_arg) return;
  const auto radius_arg = call.arg_u32("radius");
  if (!radius_arg) return;
  const auto cats = call.arg_string_list("cats");
  if (!cats) return;

  const std::string_view place = trim_white_space(*place_arg);
  if (place.empty()) return call.reject("Bitte einen Ort eingeben.");
  // Keys that name no category still count here; they only add no clause.
  if (cats->empty()) return call.reject("Mindestens eine Branche auswählen.");
  const uint32_t radius = clamp_radius(*radius_arg);

  const AppState& state = call.state();
  if (!state.api_client) return call.reject("Interner Fehler: kein HTTP-Client");
  const HttpClient& client = *state.api_client;
  const auto resolved = lookup_place(client, state.origins.photon, place);
  if (!resolved) return call.reject(resolved.error());

  const std::string query = build_overpass_query(*cats, radius, resolved->lat, resolved->lon);
  BusinessCollector collector(resolved->lat, resolved->lon);
  if (const auto failure = query_map_data(client, state.origins.overpass, query, collector)) {
    return call.reject(*failure);
  }
  std::vector<Business> businesses = collector.take_businesses();
  sort_businesses(businesses);

  nlohmann::ordered_json result;
  result["place"] = resolved->name;
  result["lat"] = resolved->lat;
  result["lon"] = resolved->lon;
  result["businesses"] = nlohmann::ordered_json::array();
  for (const Business& business : businesses) result["businesses"].push_back(business_json(business));
  call.resolve(result);
}

}  // namespace welm
