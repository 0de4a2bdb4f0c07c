// Turning a large map-data answer into sorted business records.
#include <benchmark/benchmark.h>

#include <string>

#include "osm/business_records.h"

namespace {

using nlohmann::json;

// A busy city at the largest radius: points and ways of many trades, a
// share of them with websites of every kind, some duplicates and chains.
json map_elements(int count) {
  const char* websites[] = {"", "www.laden-{}.de", "https://www.facebook.com/laden{}", "laden{}.jimdofree.com",
                            "http://laden-{}.de/kontakt; laden-{}.com", "n/a"};
  const char* trades[][2] = {{"craft", "carpenter"}, {"shop", "bakery"}, {"amenity", "restaurant"},
                             {"shop", "hairdresser"}, {"office", "lawyer"}, {"healthcare", "physiotherapist"}};
  json elements = json::array();
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    json tags = {{"name", "Betrieb " + std::to_string(i % 19000)},
                 {trades[i % 6][0], trades[i % 6][1]},
                 {"addr:street", "Straße " + std::to_string(i % 300)},
                 {"addr:housenumber", std::to_string(i % 97)},
                 {"addr:postcode", "33602"},
                 {"addr:city", "Bielefeld"},
                 {"opening_hours", "Mo-Fr 09:00-18:00"},
                 {"cuisine", "italian;pizza"},
                 {"outdoor_seating", "yes"}};
    std::string website = websites[i % 6];
    for (size_t at = website.find("{}"); at != std::string::npos; at = website.find("{}")) website.replace(at, 2, n);
    if (!website.empty()) tags["website"] = website;
    if (i % 50 == 0) tags["brand"] = "Kette";
    const double lat = 52.0 + (i % 200) * 0.0007;
    const double lon = 8.5 + (i / 200) * 0.0009;
    if (i % 3 == 0) {
      elements.push_back({{"type", "way"}, {"id", i}, {"center", {{"lat", lat}, {"lon", lon}}}, {"tags", tags}});
    } else {
      elements.push_back({{"type", "node"}, {"id", i}, {"lat", lat}, {"lon", lon}, {"tags", tags}});
    }
  }
  return elements;
}

void BM_SortedRecordsFromElements(benchmark::State& state) {
  const json elements = map_elements(static_cast<int>(state.range(0)));
  size_t kept = 0;
  for (auto _ : state) {
    welm::DedupeSet seen;
    std::vector<welm::Business> businesses;
    for (const auto& element : elements) {
      if (auto business = welm::business_from_element(element, seen, 52.07, 8.55)) {
        businesses.push_back(std::move(*business));
      }
    }
    welm::sort_businesses(businesses);
    kept = businesses.size();
    benchmark::DoNotOptimize(businesses.data());
  }
  state.counters["records"] = static_cast<double>(kept);
}
BENCHMARK(BM_SortedRecordsFromElements)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
