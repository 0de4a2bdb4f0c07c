// What reading a map answer costs in resident memory, through the search
// command, against a local server that sends it gzipped as the map servers
// do: however the answer is shaped, the reading holds only what it keeps.
#include <gtest/gtest.h>

#include <functional>

#include "fake_services.h"
#include "osm/search_command.h"
#include "support/compression.h"
#include "support/memory_figures.h"
#include "support/resident_peak.h"

namespace welm {
namespace {

using nlohmann::json;

// Past twice the bound below, so that a reading holding a run of it whole
// (a buffer that grows by doubling) goes well beyond the bound. The
// sanitizer build measures nothing and reads a small answer.
const size_t answer_bytes = test::memory_figures_hold ? (20u << 20) : (1u << 20);

// The growth of the peak allowed while nothing is kept: what a text
// being read may take (up to the longest text kept, twice while its buffer
// grows), the transfer's buffers and the threads' stacks.
constexpr size_t allowed_growth = 16u << 20;

std::string business(int id) {
  return R"({"type":"node","id":)" + std::to_string(id) + R"(,"lat":52,"lon":8.5,"tags":{"name":"B)" +
         std::to_string(id) + R"("}})";
}

// The pieces of `head`, `unit` repeated to `answer_bytes`, then `tail`.
std::function<std::string()> answer_of(std::string head, std::string unit, std::string tail) {
  std::string units;
  while (units.size() < (64u << 10)) units += unit;
  return [head = std::move(head), units = std::move(units), tail = std::move(tail), written = size_t{0},
          done = false]() mutable -> std::string {
    if (done) return "";
    if (written == 0) {
      written = head.size();
      return head;
    }
    if (written < answer_bytes) {
      written += units.size();
      return units;
    }
    done = true;
    return tail;
  };
}

struct Search {
  std::string outcome;  // "ok:" and the business ids, or the error text
  size_t growth = 0;    // of the process's peak resident memory while it ran
};

Search search_gzipped(const std::function<std::string()>& pieces) {
  const std::string body = test::gzip_pieces(pieces);
  test::LocalServer map_data;
  map_data.routes().Post(".*", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(body, "application/json");
  });
  map_data.start();
  test::FakeService geocoder(200, test::photon_answer(8.5, 52.0, {{"city", "Bielefeld"}}));
  geocoder.start();
  test::CallFixture fx;
  fx.state->api_client = test::api_client();
  fx.state->origins.photon = geocoder.origin();
  fx.state->origins.overpass = {map_data.origin()};
  auto call = fx.make("search", {{"place", "Bielefeld"}, {"radius", 2000}, {"cats", {"handwerk"}}});

  Search search;
  const size_t before = test::resident_bytes();
  const bool measured = test::forget_resident_peak();
  command_search(call);
  const size_t peak = test::resident_peak_bytes();
  if (measured && peak > before) search.growth = peak - before;

  const json answer = json::parse(fx.out->answer_json());
  if (!fx.out->answer_ok()) {
    search.outcome = answer.get<std::string>();
  } else {
    search.outcome = "ok:";
    for (const auto& found : answer["businesses"]) search.outcome += found["id"].get<std::string>() + ",";
  }
  return search;
}

// Valid answers of every shape whose bulk is structure, literals, white
// space, keys or one long text: each is read, its businesses found, and the
// peak rises by little, whatever the answer's size. A reader that held the
// structure between two texts or numbers, or a whole text, took memory in
// proportion to the answer (over 500 MB for 384 MiB of "{},").
TEST(MapAnswerMemory, StructureAndLongRunsAreReadInLittleMemory) {
  const std::string two = business(1) + ",";
  const std::string elements_tail = business(2) + "]}";
  const std::string nested = std::string(100, '[') + std::string(100, ']') + ",";
  const std::string found = "ok:node/1,node/2,";
  const struct {
    const char* label;
    std::function<std::string()> answer;
    std::string outcome;
  } cases[] = {
      {"empty elements", answer_of(R"({"elements":[)" + two, "{},", elements_tail), found},
      {"elements whose members hold structure",
       answer_of(R"({"elements":[)" + two, R"({"a":{},"b":[[]]},)", elements_tail), found},
      {"lists nested a hundred deep", answer_of(R"({"elements":[)" + two, nested, elements_tail), found},
      {"structure between blanks of every kind",
       answer_of(R"({"elements":[)" + two, "{},[],\n{} ,\t[],\r\n", elements_tail), found},
      {"literals", answer_of(R"({"elements":[)" + two, "null,true,false,", elements_tail), found},
      {"structure in a member read by nobody",
       answer_of(R"({"x":[)", "{},[],", R"({}],"elements":[)" + two + elements_tail), found},
      {"keys of a member read by nobody",
       answer_of(R"({"x":{"k":[],)", R"("k":{},"kk":[null],)", R"("k":0},"elements":[)" + two + elements_tail),
       found},
      {"one tag given again and again",
       answer_of(R"({"elements":[)" + two + R"({"type":"node","id":3,"lat":52,"lon":8.5,"tags":{)",
                 R"("name":"B3",)", R"("craft":"x"}},)" + elements_tail),
       "ok:node/1,node/3,node/2,"},
      {"a long remark", answer_of(R"({"remark":")", "Note: ", R"(","elements":[)" + two + elements_tail), found},
      {"a long text of escapes",
       answer_of(R"({"x":")", R"(\u00e4\\\"\n)", R"(","elements":[)" + two + elements_tail), found},
      {"a long key", answer_of(R"({")", "key", R"(":1,"elements":[)" + two + elements_tail), found},
      {"a long number", answer_of(R"({"x":-0.)", "0123456789", R"(e-3,"elements":[)" + two + elements_tail), found},
  };
  for (const auto& c : cases) {
    const Search search = search_gzipped(c.answer);
    EXPECT_EQ(search.outcome, c.outcome) << c.label;
    if (test::memory_figures_hold) {
      EXPECT_LT(search.growth, allowed_growth) << c.label << ": " << (search.growth >> 20) << " MiB";
    }
  }
}

}  // namespace
}  // namespace welm
