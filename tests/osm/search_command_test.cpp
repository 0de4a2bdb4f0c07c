/*
 * Tests command_search from start to end. It checks and trims the arguments, then looks the place
 * up through the geocoder. It then posts one Overpass query to each map-data server in turn until
 * one gives a usable answer, and turns the elements into scored business records. The failover
 * table pins which failures move on to the next server and which error text is given when all of
 * them fail. Further tests stream large, long or compressed answers to bound memory and record
 * counts, and take away the reader thread or element storage to check the limits' texts.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>

#include "commands/dispatcher.h"
#include "fake_services.h"
#include "osm/map_data_request.h"
#include "osm/search_command.h"
#include "support/compression.h"
#include "support/memory_figures.h"
#include "support/no_reader_thread.h"

namespace welm {
namespace {

using nlohmann::json;
using test::CallFixture;
using test::FakeService;

// photon_answer takes the longitude first, so this is latitude 52.0, longitude 8.5, with a city
// property that names it Bielefeld.
const std::string bielefeld = test::photon_answer(8.5, 52.0, {{"city", "Bielefeld"}, {"name", "Altstadt"}});

// Every node lies at the search point and is named after its id, so outcome lists them as
// node/<id>.
std::string elements_answer(std::initializer_list<int> ids) {
  json elements = json::array();
  for (const int id : ids) {
    elements.push_back({{"type", "node"}, {"id", id}, {"lat", 52.0}, {"lon", 8.5},
                        {"tags", {{"name", "Betrieb " + std::to_string(id)}}}});
  }
  return json{{"version", 0.6}, {"elements", elements}}.dump();
}

// The answer as "ok:" and the business ids, or the error text.
std::string outcome(const CallFixture& fx) {
  // A failed answer is a bare JSON string. A successful one is an object whose businesses each
  // carry a string id.
  const json answer = json::parse(fx.out->answer_json());
  if (!fx.out->answer_ok()) return answer.get<std::string>();
  std::string ids = "ok:";
  // Every id is followed by a comma, so an answer with no businesses gives just "ok:".
  for (const auto& business : answer["businesses"]) ids += business["id"].get<std::string>() + ",";
  return ids;
}

CallFixture search_fixture(const std::string& geocoder, std::vector<std::string> map_servers,
                           std::chrono::milliseconds timeout = std::chrono::seconds(90)) {
  CallFixture fx;
  // The one client, with this timeout, serves both the geocoder lookup and the map-data requests.
  fx.state->api_client = test::api_client(timeout);
  fx.state->origins.photon = geocoder;
  // The servers are asked in the order given here, the first before any fallback.
  fx.state->origins.overpass = std::move(map_servers);
  return fx;
}

// The defaults form a valid search: one trade in Bielefeld within 2000 m.
json search_args(const char* place = "Bielefeld", json cats = {"handwerk"}, uint32_t radius = 2000) {
  return {{"place", place}, {"radius", radius}, {"cats", std::move(cats)}};
}

// Every case fails before any server is asked. A place of only blanks, a no-break space among
// them, counts as empty, and the place is checked before the categories, as case one shows. The
// radius must be an unsigned number, not text.
TEST(SearchCommand, ChecksBeforeAnyRequest) {
  FakeService geocoder(200, bielefeld);
  FakeService map_data(200, elements_answer({1}));
  geocoder.start();
  map_data.start();
  const struct {
    json args;
    std::string expected;
  } cases[] = {
      {search_args(" \t\u00a0", json::array()), "Bitte einen Ort eingeben."},
      {search_args("", {"handwerk"}), "Bitte einen Ort eingeben."},
      {search_args("Bielefeld", json::array()), "Mindestens eine Branche auswählen."},
      {{{"place", "Bielefeld"}, {"radius", "2000"}, {"cats", {"handwerk"}}},
       "invalid args `radius` for command `search`: invalid type: string \"2000\", expected u32"},
      {{{"place", 5}, {"radius", 2000}, {"cats", json::array()}},
       "invalid args `place` for command `search`: invalid type: integer `5`, expected a string"},
      {{{"place", "Bielefeld"}, {"radius", 2000u}},
       "invalid args `cats` for command `search`: command search missing required key cats"},
  };
  for (const auto& c : cases) {
    auto fx = search_fixture(geocoder.origin(), {map_data.origin()});
    command_search(fx.make("search", c.args));
    EXPECT_EQ(outcome(fx), c.expected) << c.args.dump();
  }
  EXPECT_EQ(geocoder.hits(), 0);
  EXPECT_EQ(map_data.hits(), 0);
}

// The place is trimmed before it appears in the not-found text. A failed lookup stops the search
// before any map-data request.
TEST(SearchCommand, LookupFailureIsAnsweredWithoutQuery) {
  FakeService geocoder(200, R"({"features":[]})");
  FakeService map_data(200, elements_answer({1}));
  geocoder.start();
  map_data.start();
  auto fx = search_fixture(geocoder.origin(), {map_data.origin()});
  command_search(fx.make("search", search_args("  Xyzdorf  ")));
  EXPECT_EQ(outcome(fx), "„Xyzdorf“ nicht gefunden. Versuch es mit Ort und PLZ.");
  EXPECT_EQ(map_data.hits(), 0);
}

// The query is sent as the single form field data, percent-encoded with '+' for spaces, to
// /api/interpreter.
TEST(SearchCommand, PostsTheQueryAsOneFormField) {
  FakeService geocoder(200, test::photon_answer(13.405, 52.52, {{"city", "Berlin"}}));
  FakeService map_data(200, elements_answer({}));
  geocoder.start();
  map_data.start();
  auto fx = search_fixture(geocoder.origin(), {map_data.origin()});
  command_search(fx.make("search", search_args("Berlin", {"handwerk"}, 2000)));
  ASSERT_TRUE(fx.out->answer_ok()) << fx.out->answer_json();

  const auto request = map_data.last_request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/interpreter");
  EXPECT_EQ(request.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(request.has_header("Expect"));
  EXPECT_EQ(request.body,
            "data=%5Bout%3Ajson%5D%5Btimeout%3A60%5D%3B%28nwr%5B%22name%22%5D%5B%22craft%22%5D%28around%3A2000%2C52.52%2C"
            "13.405%29%3B%29%3Bout+center+tags%3B");
  // The decoded field is exactly the builder's query for Berlin's resolved point, not for the text
  // the user typed.
  EXPECT_EQ(request.get_param_value("data"),
            R"([out:json][timeout:60];(nwr["name"]["craft"](around:2000,52.52,13.405););out center tags;)");

  // A long query travels in the same request, without waiting for a "100 Continue".
  auto all = search_fixture(geocoder.origin(), {map_data.origin()});
  command_search(all.make("search", search_args("Berlin", {"handwerk", "gastro", "beauty", "gesundheit", "handel",
                                                           "dienst"})));
  ASSERT_TRUE(all.out->answer_ok()) << all.out->answer_json();
  // All six categories make the body longer than 1024 bytes.
  EXPECT_GT(map_data.last_request().body.size(), 1024u);
  EXPECT_FALSE(map_data.last_request().has_header("Expect"));
}

TEST(SearchCommand, UnknownTradeKeysStillQueryWithoutClauses) {
  FakeService geocoder(200, bielefeld);
  FakeService map_data(200, elements_answer({}));
  geocoder.start();
  map_data.start();
  auto fx = search_fixture(geocoder.origin(), {map_data.origin()});
  // An unknown key with radius 0 still posts a query with an empty union. The answer carries the
  // resolved place and an empty businesses list.
  command_search(fx.make("search", search_args("Bielefeld", {"auto"}, 0)));
  EXPECT_EQ(fx.out->answer_json(), R"({"place":"Bielefeld","lat":52.0,"lon":8.5,"businesses":[]})");
  EXPECT_EQ(map_data.last_request().get_param_value("data"), "[out:json][timeout:60];();out center tags;");
}

// This search is for the text "33602", yet the answer names the geocoder's city, Bielefeld.
// Element 7 has no name and element 4 carries a brand, and neither appears. Elements 3 and 5 share
// a trimmed name and city, and only node/3 remains. A way takes its position from its center, and
// each record gets the category of the trade that matched it.
TEST(SearchCommand, WholeSearchFromMapElements) {
  const char* elements = R"({"version":0.6,"remark":"Note: fine","elements":[
    {"type":"node","id":1,"lat":52.01,"lon":8.5,"tags":{"name":"Bäckerei Sonnenschein","shop":"bakery",
      "website":"www.baecker-sonne.de","addr:street":"Marktstraße","addr:housenumber":"3","addr:postcode":"33602",
      "addr:city":"Bielefeld","payment:cards":"yes"}},
    {"type":"way","id":2,"center":{"lat":52.0,"lon":8.52},"tags":{"name":"Salon Haarscharf","shop":"hairdresser",
      "contact:website":"https://www.facebook.com/haarscharf","phone":"0521 123"}},
    {"type":"node","id":3,"lat":52.0,"lon":8.5,"tags":{"name":" Tischlerei Holz ","craft":"carpenter",
      "contact:email":"info@holz.de","opening_hours":"Mo-Fr 08:00-17:00","addr:city":"Bielefeld"}},
    {"type":"node","id":4,"lat":52.0,"lon":8.5,"tags":{"name":"Kettenbäcker","shop":"bakery","brand":"Kette"}},
    {"type":"way","id":5,"center":{"lat":52.0,"lon":8.5},"tags":{"name":"Tischlerei Holz","craft":"carpenter",
      "addr:city":"Bielefeld"}},
    {"type":"node","id":6,"lat":52.0,"lon":8.5,"tags":{"name":"Café Eck","amenity":"cafe",
      "cuisine":"coffee_shop;cake","outdoor_seating":"yes","website":"https://cafe-eck.jimdofree.com"}},
    {"type":"relation","id":7,"center":{"lat":52.0,"lon":8.5},"tags":{"shop":"florist"}}
  ]})";
  FakeService geocoder(200, bielefeld);
  FakeService map_data(200, elements);
  geocoder.start();
  map_data.start();
  auto fx = search_fixture(geocoder.origin(), {map_data.origin()});
  command_search(fx.make("search", search_args("33602", {"handwerk", "handel", "beauty", "gastro"})));
  ASSERT_TRUE(fx.out->answer_ok());
  EXPECT_EQ(
      fx.out->answer_json(),
      R"({"place":"Bielefeld","lat":52.0,"lon":8.5,"businesses":[)"
      R"({"id":"node/3","name":"Tischlerei Holz","type":"Tischlerei","address":"Bielefeld","city":"Bielefeld",)"
      R"("phone":"","email":"info@holz.de","website":"","kind":"none","score":100,"reasons":["Keine Website gefunden"],)"
      R"("lat":52.0,"lon":8.5,"km":0.0,"category":"handwerk","hours":"Mo-Fr 08:00-17:00","facts":[]},)"
      R"({"id":"way/2","name":"Salon Haarscharf","type":"Friseur","address":"","city":"","phone":"0521 123",)"
      R"("email":"","website":"https://www.facebook.com/haarscharf","kind":"social","score":90,)"
      R"x("reasons":["Nur Social Media (facebook.com)"],"lat":52.0,"lon":8.52,"km":1.3691686474178884,)x"
      R"("category":"beauty","hours":"","facts":[]},)"
      R"({"id":"node/6","name":"Café Eck","type":"Café","address":"","city":"","phone":"","email":"",)"
      R"("website":"https://cafe-eck.jimdofree.com/","kind":"builder","score":null,"reasons":[],"lat":52.0,)"
      R"("lon":8.5,"km":0.0,"category":"gastro","hours":"",)"
      R"("facts":["Küche: coffee shop, cake","Außenbereich / Terrasse"]},)"
      R"({"id":"node/1","name":"Bäckerei Sonnenschein","type":"Bäckerei",)"
      R"("address":"Marktstraße 3, 33602 Bielefeld","city":"Bielefeld","phone":"","email":"",)"
      R"("website":"https://www.baecker-sonne.de/","kind":"site","score":null,"reasons":[],"lat":52.01,"lon":8.5,)"
      R"("km":1.1119492664453663,"category":"handel","hours":"","facts":["Kartenzahlung"]}]})");
}

// How a fake map-data server behaves.
struct Behaviour {
  // answer sends the status and body. hang never answers. stall_in_body streams the body's start
  // and never ends it. refuse runs no server at all and uses an origin that refuses connections.
  enum Kind { answer, hang, stall_in_body, refuse } kind = answer;
  int status = 200;
  std::string body;
};

Behaviour answers(int status, std::string body = "") { return {Behaviour::answer, status, std::move(body)}; }
const Behaviour hangs{Behaviour::hang, 200, ""};
const Behaviour refuses{Behaviour::refuse, 0, ""};

// fallback_asked is checked only when the fallback has a running server, that is when it is not
// refuse.
struct FailoverCase {
  const char* label;
  Behaviour first;
  Behaviour fallback;
  std::string expected;
  bool fallback_asked;
};

TEST(SearchCommand, MapDataServersInTurn) {
  const std::string cut_short =
      R"({"remark":"runtime error: Query timed out in \"query\" at line 1 after 61 seconds.","elements":[)"
      R"({"type":"node","id":9,"lat":52,"lon":8.5,"tags":{"name":"Teil"}}]})";
  const std::string out_of_memory =
      R"({"remark":"runtime error: Query run out of memory using about 2048 MB of RAM.","elements":[]})";
  // An id nested 50,000 arrays deep must be answered as invalid, not read.
  const std::string deep_id = R"({"elements":[{"type":"node","id":)" + std::string(50000, '[') +
                              std::string(50000, ']') + R"(,"lat":52,"lon":8.5,"tags":{"name":"Tief"}}]})";
  // Dropping the final '}' leaves elements that read fine inside an answer that never closes.
  std::string broken_at_end = elements_answer({1, 2});
  broken_at_end.pop_back();
  // Read from the table: a 429, a 5xx, a non-JSON or broken body, a time-out, a refusal and a
  // runtime-error remark each move on to the fallback. A 200 with missing or non-list elements,
  // null or another remark counts as an empty success and asks no fallback. When both servers
  // fail, the later failure's text is answered, but a refusal does not replace an earlier
  // failure's text. Running out of memory is reported with the same text as a time-out.
  const FailoverCase cases[] = {
      {"first answers", answers(200, elements_answer({1, 2})), answers(200, elements_answer({3})), "ok:node/1,node/2,",
       false},
      {"429 then whole", answers(429), answers(200, elements_answer({3})), "ok:node/3,", true},
      {"time-out then refused", hangs, refuses, "Datenserver braucht zu lange. Kleineren Umkreis wählen.", true},
      {"both refused", refuses, refuses, "Datenserver nicht erreichbar.", true},
      {"504 then 429", answers(504, "<html>Gateway</html>"), answers(429), "Zu viele Anfragen – warte eine Minute.",
       true},
      {"503 then refused", answers(503), refuses, "Datenserver antwortet mit Fehler 503.", true},
      {"html then refused", answers(200, "<html><body>busy</body></html>"), refuses,
       "Datenserver hat ungültig geantwortet.", true},
      {"body stalls then refused", {Behaviour::stall_in_body, 200, R"({"elements":[)"}, refuses,
       "Datenserver hat ungültig geantwortet.", true},
      // Nothing of a broken answer stays, though its elements were read while it arrived.
      {"broken at its end then whole", answers(200, broken_at_end), answers(200, elements_answer({3})),
       "ok:node/3,", true},
      {"id nested 50,000 deep then refused", answers(200, deep_id), refuses, "Datenserver hat ungültig geantwortet.",
       true},
      {"no elements", answers(200, R"({"version":0.6})"), answers(200, elements_answer({3})), "ok:", false},
      {"elements no list", answers(200, R"({"elements":{"a":1}})"), answers(200, elements_answer({3})), "ok:", false},
      {"json null", answers(200, "null"), answers(200, elements_answer({3})), "ok:", false},
      {"other remark", answers(200, R"({"remark":"Note: slow","elements":[]})"), answers(200, elements_answer({3})),
       "ok:", false},
      // A query cut short by the server's limits gives only part of the elements.
      {"cut short then whole", answers(200, cut_short), answers(200, elements_answer({3})), "ok:node/3,", true},
      {"cut short then refused", answers(200, cut_short), refuses,
       "Datenserver braucht zu lange. Kleineren Umkreis wählen.", true},
      {"out of memory then 503", answers(200, out_of_memory), answers(503), "Datenserver antwortet mit Fehler 503.",
       true},
      {"refused then cut short", refuses, answers(200, out_of_memory),
       "Datenserver braucht zu lange. Kleineren Umkreis wählen.", true},
  };
  FakeService geocoder(200, bielefeld);
  geocoder.start();
  for (const auto& c : cases) {
    // A refusing origin keeps a null entry, so servers[1] always lines up with the fallback.
    std::vector<std::unique_ptr<FakeService>> servers;
    std::vector<std::string> origins;
    for (const Behaviour& behaviour : {c.first, c.fallback}) {
      if (behaviour.kind == Behaviour::refuse) {
        origins.push_back(test::refusing_origin());
        servers.push_back(nullptr);
        continue;
      }
      auto server = std::make_unique<FakeService>(behaviour.status, behaviour.body);
      if (behaviour.kind == Behaviour::hang) server->mode(FakeService::Mode::hang);
      if (behaviour.kind == Behaviour::stall_in_body) server->mode(FakeService::Mode::stream_forever);
      server->start();
      origins.push_back(server->origin());
      servers.push_back(std::move(server));
    }
    // The 1000 ms client timeout is what ends the hang and stall cases.
    auto fx = search_fixture(geocoder.origin(), origins, std::chrono::milliseconds(1000));
    command_search(fx.make("search", search_args()));
    EXPECT_EQ(outcome(fx), c.expected) << c.label;
    // A refusing fallback has no server whose hits could be counted.
    if (servers[1]) {
      EXPECT_EQ(servers[1]->hits(), c.fallback_asked ? 1 : 0) << c.label;
    }
  }
}

TEST(SearchCommand, FailingStatusBodyIsNotWaitedFor) {
  FakeService geocoder(200, bielefeld);
  FakeService first(503, "<html>");  // then the body never ends
  geocoder.start();
  first.mode(FakeService::Mode::stream_forever).start();
  auto fx = search_fixture(geocoder.origin(), {first.origin(), test::refusing_origin()});
  // The search runs through dispatch_command, and the test waits only a bounded time for its
  // answer. A search that went on reading the endless body behind the 503 would fail that wait.
  dispatch_command(fx.make("search", search_args()));
  ASSERT_TRUE(fx.out->wait_for_answer(30));
  EXPECT_EQ(outcome(fx), "Datenserver antwortet mit Fehler 503.");
}

// The answer `pieces` give, as a server that compresses it.
std::string search_gzipped(const std::function<std::string()>& pieces) {
  // gzip_pieces compresses what `pieces` returns call by call, and each generator here returns an
  // empty string once it is done. The server sends the result with Content-Encoding gzip, so the
  // reader must decode the body as it reads it.
  const std::string body = test::gzip_pieces(pieces);
  test::LocalServer map_data;
  // Every POST path gets the same compressed body, whatever the query.
  map_data.routes().Post(".*", [&](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Encoding", "gzip");
    response.set_content(body, "application/json");
  });
  map_data.start();
  FakeService geocoder(200, bielefeld);
  geocoder.start();
  auto fx = search_fixture(geocoder.origin(), {map_data.origin()});
  command_search(fx.make("search", search_args()));
  return outcome(fx);
}

size_t peak_resident_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is read as kibibytes, as Linux reports it. It is a peak for the whole process, so it
  // never falls between cases.
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// The pieces of {"elements":[...]} with `count` elements that `element(i)` writes.
std::function<std::string()> elements_of(size_t count, std::function<std::string(size_t)> element) {
  // Each call returns elements until the piece reaches at least 64 KiB, so a piece can run one
  // element past that. The first piece opens with {"elements":[ and the last ends with ]}, and
  // every call after that gives an empty string. With count 0 the first call gives
  // {"elements":[]}.
  return [count, element = std::move(element), at = size_t{0}, done = false]() mutable -> std::string {
    if (done) return "";
    std::string piece = at == 0 ? R"({"elements":[)" : "";
    for (; at < count && piece.size() < (64u << 10); ++at) piece += (at ? "," : "") + element(at);
    if (at == count) {
      piece += "]}";
      done = true;
    }
    return piece;
  };
}

// The pieces of `answer` with `count` blanks before its closing brace.
std::function<std::string()> blanks_after(const std::string& answer, size_t count) {
  // head is the answer without its final '}'. The first call returns it, the calls after that
  // return runs of at most 64 KiB of blanks until count blanks are out, and the last call returns
  // the closing brace.
  const size_t head = answer.size() - 1;
  return [answer, head, count, at = size_t{0}, done = false]() mutable -> std::string {
    if (done) return "";
    if (at == 0) {
      at = 1;
      return answer.substr(0, head);
    }
    if (at <= count) {
      // at counts from 1, so count - at + 1 blanks remain. For example, count 3 gives a single run
      // of 3 and leaves at at 4, which ends the runs.
      const size_t piece = std::min<size_t>(64u << 10, count - at + 1);
      at += piece;
      return std::string(piece, ' ');
    }
    done = true;
    return answer.substr(head);
  };
}

// Elements are read while the answer arrives and only what the records use
// is kept, so a server cannot make the search hold its whole answer: 32 MiB
// of elements, sent as a few hundred KiB, once took over a gigabyte. Nor are
// blanks between the values held, however many there are.
TEST(SearchCommand, LargeAnswersAreReadInLittleMemory) {
  const struct {
    const char* label;
    std::function<std::string()> answer;
    std::string outcome;
  } cases[] = {
      {"elements without tags",
       elements_of((32u << 20) / 26, [](size_t i) { return R"({"type":"node","id":)" + std::to_string(i) + "}"; }),
       "ok:"},
      {"nothing but empty elements", elements_of((32u << 20) / 3, [](size_t) { return std::string("{}"); }), "ok:"},
      {"blanks after the elements", blanks_after(elements_answer({1}), 192u << 20), "ok:node/1,"},
  };
  for (const auto& c : cases) {
    const size_t peak_before = peak_resident_bytes();
    EXPECT_EQ(search_gzipped(c.answer), c.outcome) << c.label;
    // memory_figures_hold gates only the memory bound, which is the earlier peak plus 100 MiB. The
    // outcomes are checked either way.
    if (test::memory_figures_hold) {
      EXPECT_LT(peak_resident_bytes(), peak_before + (100u << 20)) << c.label;
    }
  }
}

// However many businesses an answer names, each becomes a record; they were
// once refused beyond 100,000 as an invalid answer.
TEST(SearchCommand, AnswersOfManyBusinessesAreKeptWhole) {
  const size_t count = 150'000;
  const auto businesses = elements_of(count, [](size_t i) {
    const std::string n = std::to_string(i);
    return R"({"type":"node","id":)" + n + R"(,"lat":52,"lon":8.5,"tags":{"name":"B)" + n + R"("}})";
  });
  std::string expected = "ok:";
  // The expected outcome lists every one of the 150,000 ids in input order.
  for (size_t i = 0; i < count; ++i) expected += "node/" + std::to_string(i) + ",";
  const std::string got = search_gzipped(businesses);
  // Comparing with EXPECT_TRUE and printing a 200-character prefix keeps a mismatch from dumping
  // two multi-megabyte strings.
  EXPECT_TRUE(got == expected) << got.substr(0, 200);
}

// A valid answer is read however long its blanks, texts or numbers are; an
// element larger than a search keeps of one is too large, not invalid.
TEST(SearchCommand, LongRunsOfAValidAnswer) {
  const std::string invalid = "Datenserver hat ungültig geantwortet.";
  const std::string too_large = "Antwort des Datenservers ist zu groß. Kleineren Umkreis oder weniger Branchen wählen.";
  // Each run is just over 2 MiB, longer than the answer's other values.
  const size_t run = (2u << 20) + 3;
  const std::string blanks(run, ' ');
  auto node = [](int id, const std::string& name) {
    return R"({"type":"node","id":)" + std::to_string(id) + R"(,"lat":52,"lon":8.5,"tags":{"name":")" + name + "\"}}";
  };
  // Long runs of blanks, newlines, remark text, name text or a number's digits are all read. A
  // missing comma between two elements or a text never closed makes the answer invalid. A name of
  // max_element_bytes makes its element too large to keep, which gives the too-large text instead.
  const struct {
    const char* label;
    std::string answer;
    std::string outcome;
  } cases[] = {
      {"blanks between elements", R"({"elements":[)" + node(1, "A") + "," + blanks + node(2, "B") + "]}",
       "ok:node/1,node/2,"},
      {"line breaks before the answer", std::string(run, '\n') + R"({"elements":[)" + node(1, "A") + "]}", "ok:node/1,"},
      {"a long remark", R"({"remark":")" + std::string(run, 'r') + R"(","elements":[)" + node(1, "A") + "]}",
       "ok:node/1,"},
      {"a long name", R"({"elements":[)" + node(1, std::string(run, 'n')) + "]}", "ok:node/1,"},
      {"a long number", R"({"elements":[)" + node(1, "A") + "],\"x\":0." + std::string(run, '0') + "1}", "ok:node/1,"},
      {"a name larger than an element is kept",
       R"({"elements":[)" + node(1, std::string(MapAnswerReader::max_element_bytes, 'n')) + "]}", too_large},
      {"blanks between two values", R"({"elements":[)" + node(1, "A") + blanks + node(2, "B") + "]}", invalid},
      {"a long text never closed", R"({"elements":[)" + node(1, "A") + R"(],"x":")" + std::string(run, 'x'), invalid},
  };
  FakeService geocoder(200, bielefeld);
  geocoder.start();
  for (const auto& c : cases) {
    FakeService map_data(200, c.answer);
    map_data.start();
    auto fx = search_fixture(geocoder.origin(), {map_data.origin()});
    command_search(fx.make("search", search_args()));
    EXPECT_EQ(outcome(fx), c.outcome) << c.label;
  }
}

// Without a thread to read the answer with, the search says what the worker
// pool says when it has none; the answer is not called invalid.
TEST(SearchCommand, NoThreadToReadTheAnswerWith) {
  FakeService geocoder(200, bielefeld);
  FakeService first(200, elements_answer({1}));
  FakeService fallback(200, elements_answer({2}));
  geocoder.start();
  first.start();
  fallback.start();
  const struct {
    const char* label;
    std::vector<std::string> servers;
  } cases[] = {
      {"one server", {first.origin()}},
      {"then a server that refuses", {first.origin(), test::refusing_origin()}},
      {"both answer", {first.origin(), fallback.origin()}},
  };
  // no_thread holds for its whole scope, so every case runs without a reader thread. The internal
  // error text is answered even when a fallback would answer, and the valid first answer is not
  // called invalid.
  const test::NoReaderThread no_thread;
  for (const auto& c : cases) {
    auto fx = search_fixture(geocoder.origin(), c.servers);
    command_search(fx.make("search", search_args()));
    EXPECT_EQ(outcome(fx), "Interner Fehler: kein Thread frei") << c.label;
  }
}

// An answer longer than a search reads, or with more than it keeps, is
// said to be too large, with what to do about it; it is not invalid.
TEST(SearchCommand, AnswersBeyondTheMemoryBoundAreTooLarge) {
  const std::string too_large = "Antwort des Datenservers ist zu groß. Kleineren Umkreis oder weniger Branchen wählen.";
  // A business, then blanks between zeros (cheap to read) beyond the bound.
  const std::string blanks(1000 * 1000, ' ');
  // The first call sends a whole business and opens a pad array. Each later call adds a comma, a
  // million blanks and a zero, and at counts those bytes until it passes max_answer_bytes, when
  // the array and object are closed. The business comes before the bound, so the error stems from
  // the answer's length alone.
  auto padded = [&, at = size_t{0}, done = false]() mutable -> std::string {
    if (done) return "";
    if (at == 0) {
      at = 1;
      return R"({"elements":[{"type":"node","id":1,"lat":52,"lon":8.5,"tags":{"name":"B"}}],"pad":[0)";
    }
    if (at > max_answer_bytes) {
      done = true;
      return "]}";
    }
    at += blanks.size() + 2;
    return "," + blanks + "0";
  };
  EXPECT_EQ(search_gzipped(padded), too_large);

  // A sink that keeps nothing more stands for records beyond the bound.
  struct Full final : ElementSink {
    void restart() override {}
    // take refuses even the first element, which query_map_data must report as too large rather
    // than invalid.
    bool take(const nlohmann::json&) override { return false; }
  } full;
  FakeService map_data(200, elements_answer({1, 2}));
  map_data.start();
  // query_map_data returns the error text directly. Here it is called with the literal query "q",
  // and the server answers it regardless.
  EXPECT_EQ(query_map_data(*test::api_client(), {map_data.origin()}, "q", full), too_large);
}

}  // namespace
}  // namespace welm
