#include "osm/search_command.h"

#include "lib/unicode_text.h"
#include "osm/business_records.h"
#include "osm/map_data_request.h"
#include "osm/overpass_query.h"
#include "osm/place_lookup.h"

namespace welm {

namespace {

// One key of the dedupe set beyond its text: the set's node and bucket.
constexpr size_t dedupe_entry_bytes = 96;
// One record in the answer beyond its texts: keys, numbers and punctuation.
constexpr size_t answer_record_bytes = 256;

// What one kept business costs: the record twice (the list grows by
// doubling, and the stable sort moves it into a buffer of its own), its
// texts (in the record and again in the answer) and its dedupe key.
size_t kept_bytes(const Business& business) {
  size_t texts = 0;
  for (const std::string* text : {&business.id, &business.name, &business.type, &business.address, &business.city,
                                  &business.phone, &business.email, &business.website, &business.category,
                                  &business.hours}) {
    texts += text->size();
  }
  for (const auto* list : {&business.reasons, &business.facts}) {
    for (const std::string& text : *list) texts += sizeof(std::string) + text.size();
  }
  return 2 * sizeof(Business) + 2 * texts + answer_record_bytes + dedupe_entry_bytes + business.name.size() + 1 +
         business.address.size();
}

// The businesses of one answer, built element by element while it arrives,
// as many as fit into the memory a search may keep.
class BusinessCollector final : public ElementSink {
 public:
  BusinessCollector(double centre_lat, double centre_lon) : lat_(centre_lat), lon_(centre_lon) {}

  void restart() override {
    seen_ = DedupeSet();
    businesses_ = std::vector<Business>();
    bytes_ = 0;
  }

  bool take(const nlohmann::json& element) override {
    const size_t keys = seen_.size();
    if (auto business = business_from_element(element, seen_, lat_, lon_)) {
      bytes_ += kept_bytes(*business);
      businesses_.push_back(std::move(*business));
    } else if (seen_.size() > keys) {
      bytes_ += dedupe_entry_bytes;  // its key stays although it gives no business
    }
    return bytes_ <= max_answer_bytes;
  }

  // The dedupe set is of no more use then.
  std::vector<Business> take_businesses() {
    seen_ = DedupeSet();
    return std::move(businesses_);
  }

 private:
  double lat_;
  double lon_;
  DedupeSet seen_;
  std::vector<Business> businesses_;
  size_t bytes_ = 0;
};

std::string compact(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The SearchResult written record by record: the records as one JSON tree
// would take several times their own memory. Each record's texts are freed
// once written.
std::string search_result_text(const ResolvedPlace& place, std::vector<Business>& businesses) {
  std::string text = R"({"place":)" + compact(place.name) + R"(,"lat":)" + compact(place.lat) + R"(,"lon":)" +
                     compact(place.lon) + R"(,"businesses":[)";
  for (Business& business : businesses) {
    if (&business != businesses.data()) text += ',';
    text += compact(business_json(business));
    business = Business();
  }
  text += "]}";
  return text;
}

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

  const auto api_client = call.http_client(&AppState::api_client);
  if (!api_client) return;
  const HttpClient& client = *api_client;
  const AppState& state = call.app_state();
  const auto resolved = lookup_place(client, state.origins.photon, place);
  if (!resolved) return call.reject(resolved.error());

  const std::string query = build_overpass_query(*cats, radius, resolved->lat, resolved->lon);
  BusinessCollector collector(resolved->lat, resolved->lon);
  if (const auto failure = query_map_data(client, state.origins.overpass, query, collector)) {
    return call.reject(*failure);
  }
  std::vector<Business> businesses = collector.take_businesses();
  sort_businesses(businesses);
  call.resolve_text(search_result_text(*resolved, businesses));
}

}  // namespace welm
