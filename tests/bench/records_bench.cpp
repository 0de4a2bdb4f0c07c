// Turning a large map-data answer into sorted business records, and a whole
// search of that size through the search command.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "osm/business_records.h"
#include "osm/fake_services.h"
#include "osm/search_command.h"
#include "support/compression.h"
#include "support/resident_peak.h"

namespace {

using nlohmann::json;

// A busy city at the largest radius: points and ways of many trades, a
// share of them with websites of every kind, some duplicates and, with
// `chains`, branches of a chain.
json map_element(int i, bool chains) {
  const char* websites[] = {"", "www.laden-{}.de", "https://www.facebook.com/laden{}", "laden{}.jimdofree.com",
                            "http://laden-{}.de/kontakt; laden-{}.com", "n/a"};
  const char* trades[][2] = {{"craft", "carpenter"}, {"shop", "bakery"}, {"amenity", "restaurant"},
                             {"shop", "hairdresser"}, {"office", "lawyer"}, {"healthcare", "physiotherapist"}};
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
  if (chains && i % 50 == 0) tags["brand"] = "Kette";
  const double lat = 52.0 + (i % 200) * 0.0007;
  const double lon = 8.5 + (i / 200) * 0.0009;
  if (i % 3 == 0) return {{"type", "way"}, {"id", i}, {"center", {{"lat", lat}, {"lon", lon}}}, {"tags", tags}};
  return {{"type", "node"}, {"id", i}, {"lat", lat}, {"lon", lon}, {"tags", tags}};
}

json map_elements(int count) {
  json elements = json::array();
  for (int i = 0; i < count; ++i) elements.push_back(map_element(i, true));
  return elements;
}

size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

size_t peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// A map server sending `body` gzipped, as the map servers send it, and a
// geocoder that finds Bielefeld; `serve` points a call's state at them.
struct MapServers {
  explicit MapServers(const std::string& body) {
    map_data.routes().Post(".*", [&body](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Encoding", "gzip");
      response.set_content(body, "application/json");
    });
    map_data.start();
    geocoder.start();
  }
  void serve(welm::test::CallFixture& fx) const {
    fx.state->api_client = welm::test::api_client();
    fx.state->origins.photon = geocoder.origin();
    fx.state->origins.overpass = {map_data.origin()};
  }

  welm::test::LocalServer map_data;
  welm::test::FakeService geocoder{200, welm::test::photon_answer(8.55, 52.07, {{"city", "Bielefeld"}})};
};

// The search command against local fake servers whose map answer holds
// `range(0)` businesses, gzipped as the map servers send it, so that the
// answer held by the fake server adds little to the figures. Peak memory is
// the process's, so this runs first.
void BM_SearchCommand(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // Compressed piece by piece: the whole text is never held.
  size_t answer_size = 0;
  int next = 0;
  const std::string body = welm::test::gzip_pieces([&]() -> std::string {
    if (next > count) return "";
    std::string piece = next == 0 ? R"({"version":0.6,"elements":[)" : "";
    for (int j = next; j < std::min(next + 500, count); ++j) piece += (j ? "," : "") + map_element(j, false).dump();
    if (next + 500 > count) piece += "]}";
    next += 500;
    answer_size += piece.size();
    return piece;
  });
  const double answer_mb = static_cast<double>(answer_size) / 1e6;

  MapServers servers(body);

  const size_t resident_before = resident_bytes();
  std::string outcome;
  size_t answer_bytes = 0;
  for (auto _ : state) {
    welm::test::CallFixture fx;
    servers.serve(fx);
    welm::command_search(fx.make("search", {{"place", "Bielefeld"}, {"radius", 15000}, {"cats", {"handel"}}}));
    const std::string answer = fx.out->answer_json();
    answer_bytes = answer.size();
    // Counted in the text: parsing it would cost more memory than the search.
    size_t records = 0;
    for (size_t at = answer.find(R"({"id":)"); at != std::string::npos; at = answer.find(R"({"id":)", at + 1)) ++records;
    outcome = fx.out->answer_ok() ? std::to_string(records) + " records" : "refused: " + json::parse(answer).get<std::string>();
  }
  state.SetLabel(outcome);
  state.counters["answer_in_MB"] = answer_mb;
  state.counters["answer_out_MB"] = static_cast<double>(answer_bytes) / 1e6;
  state.counters["rss_before_MiB"] = static_cast<double>(resident_before) / (1 << 20);
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_resident_bytes()) / (1 << 20);
}
BENCHMARK(BM_SearchCommand)->Arg(150000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A valid answer of structure alone, {"elements":[{},{},...]}, of
// `range(0)` MiB, gzipped: the process's peak resident memory (VmHWM) while
// the search command reads it, and how far that lies above the resident
// memory before. Nothing in it is kept, so the growth is the reading's own.
void BM_StructureOnlyAnswer(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  const std::string piece = [] {
    std::string elements;
    while (elements.size() < (64u << 10)) elements += "{},";
    return elements;
  }();
  const std::string head = R"({"elements":[)";
  size_t written = 0;
  bool done = false;
  const std::string body = welm::test::gzip_pieces([&]() -> std::string {
    if (done) return "";
    if (written == 0) {
      written = head.size();
      return head;
    }
    if (written + piece.size() < size) {
      written += piece.size();
      return piece;
    }
    done = true;
    return "{}]}";
  });

  MapServers servers(body);

  std::string outcome;
  size_t resident_before = 0;
  size_t peak = 0;
  for (auto _ : state) {
    welm::test::CallFixture fx;
    servers.serve(fx);
    const auto args = json{{"place", "Bielefeld"}, {"radius", 15000}, {"cats", {"handel"}}};
    resident_before = welm::test::resident_bytes();
    if (!welm::test::forget_resident_peak()) state.SkipWithError("the peak cannot be reset");
    welm::command_search(fx.make("search", args));
    peak = welm::test::resident_peak_bytes();
    outcome = fx.out->answer_ok() ? "read" : "refused: " + json::parse(fx.out->answer_json()).get<std::string>();
  }
  state.SetLabel(outcome);
  state.counters["answer_in_MiB"] = static_cast<double>(size) / (1 << 20);
  state.counters["gzip_KiB"] = static_cast<double>(body.size()) / 1024;
  state.counters["rss_before_MiB"] = static_cast<double>(resident_before) / (1 << 20);
  state.counters["peak_rss_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["growth_MiB"] = (static_cast<double>(peak) - static_cast<double>(resident_before)) / (1 << 20);
}
BENCHMARK(BM_StructureOnlyAnswer)
    ->Arg(96)
    ->Arg(192)
    ->Arg(384)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
