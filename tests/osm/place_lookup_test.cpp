/*
 * Tests lookup_place against a local geocoder server: the request it sends, how it takes a name
 * and coordinates from the first feature, and which error text each kind of failure maps to. The
 * failure table builds a new server and client for each case, so no connection or request carries
 * over from one case to the next. The last two tests cover a refused connection and a server that
 * never answers.
 */
#include <gtest/gtest.h>

#include "fake_services.h"
#include "osm/place_lookup.h"

namespace welm {
namespace {

using nlohmann::json;
using test::FakeService;

// The place is form-encoded into q. Spaces become '+', non-ASCII text is percent-encoded as its
// UTF-8 bytes, and '&', '~' and '/' are escaped, while '*', '_', '.' and '-' stay as they are.
TEST(PlaceLookup, AsksForOneGermanResultWithTheFormEncodedPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"Frankfurt am Main", "/api/?limit=1&lang=de&q=Frankfurt+am+Main"},
      {"Köln", "/api/?limit=1&lang=de&q=K%C3%B6ln"},
      {"St. Peter-Ording", "/api/?limit=1&lang=de&q=St.+Peter-Ording"},
      {"a&b", "/api/?limit=1&lang=de&q=a%26b"},
      {"x*_~/", "/api/?limit=1&lang=de&q=x*_%7E%2F"},
  };
  // One server answers every case. Only the request it last saw is checked, so its body matters
  // here only in that it must resolve.
  FakeService geocoder(200, test::photon_answer(8.5, 52.0, {{"city", "Bielefeld"}}));
  geocoder.start();
  const auto client = test::api_client();
  for (const auto& [place, target] : cases) {
    ASSERT_TRUE(lookup_place(*client, geocoder.origin(), place)) << place;
    const auto request = geocoder.last_request();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, target);
  }
}

struct LookupCase {
  const char* label;
  int status;
  std::string body;
  std::string expected;  // the error text, or "name|lat|lon"
};

// The coordinates go through json so that whole numbers print as 52.0, which is how the expected
// strings write them.
std::string outcome(const Result<ResolvedPlace, std::string>& result) {
  if (!result) return result.error();
  return result->name + "|" + json(result->lat).dump() + "|" + json(result->lon).dump();
}

TEST(PlaceLookup, AnswersAndFailures) {
  const auto feature = [](const char* geometry, const char* properties) {
    return std::string(R"({"features":[{"geometry":)") + geometry + R"(,"properties":)" + properties + "}]}";
  };
  // Read from the table: the name is a string "city" even when empty, else a string "name", else
  // the text that was looked up. The status is never examined, so the body alone decides. A body
  // that parses but has no features gives the not-found text. A body that is not JSON, too deeply
  // nested or led by a byte-order mark gives the invalid-answer text. A feature without two
  // numeric coordinates gives the no-coordinates text, and entries after the second are ignored.
  const LookupCase cases[] = {
      {"city wins", 200, feature(R"({"coordinates":[13.4,52.5]})", R"({"city":"Berlin","name":"Mitte"})"),
       "Berlin|52.5|13.4"},
      {"empty city wins", 200, feature(R"({"coordinates":[13.4,52.5]})", R"({"city":"","name":"Mitte"})"),
       "|52.5|13.4"},
      {"numeric city", 200, feature(R"({"coordinates":[13.4,52.5]})", R"({"city":5,"name":"Mitte"})"),
       "Mitte|52.5|13.4"},
      {"no usable property", 200, feature(R"({"coordinates":[13.4,52.5]})", R"({"city":null})"), "Xyzdorf|52.5|13.4"},
      {"properties no object", 200, feature(R"({"coordinates":[13.4,52.5]})", R"("Mitte")"), "Xyzdorf|52.5|13.4"},
      {"whole numbers", 200, feature(R"({"coordinates":[13,52]})", "{}"), "Xyzdorf|52.0|13.0"},
      {"third entry ignored", 200, feature(R"({"coordinates":[13.4,52.5,"x"]})", "{}"), "Xyzdorf|52.5|13.4"},
      {"status not examined", 500, feature(R"({"coordinates":[13.4,52.5]})", "{}"), "Xyzdorf|52.5|13.4"},
      {"no features", 404, R"({"message":"not found"})", "„Xyzdorf“ nicht gefunden. Versuch es mit Ort und PLZ."},
      {"empty features", 200, R"({"features":[]})", "„Xyzdorf“ nicht gefunden. Versuch es mit Ort und PLZ."},
      {"not an object", 200, "[1,2]", "„Xyzdorf“ nicht gefunden. Versuch es mit Ort und PLZ."},
      {"html error page", 502, "<html><body>Bad Gateway</body></html>", "Ortssuche hat ungültig geantwortet."},
      {"empty body", 200, "", "Ortssuche hat ungültig geantwortet."},
      {"nested 50,000 deep", 200,
       feature(R"({"coordinates":[13.4,52.5]})", (R"({"city":"Berlin","x":)" + std::string(50000, '[') +
                                                  std::string(50000, ']') + "}").c_str()),
       "Ortssuche hat ungültig geantwortet."},
      {"byte-order mark", 200, "\xEF\xBB\xBF" + feature(R"({"coordinates":[13.4,52.5]})", "{}"),
       "Ortssuche hat ungültig geantwortet."},
      {"no geometry", 200, R"({"features":[{"properties":{}}]})", "Ort ohne Koordinaten."},
      {"coordinates text", 200, feature(R"({"coordinates":"13.4,52.5"})", "{}"), "Ort ohne Koordinaten."},
      // A place without two numbers would put the search on the equator or the zero meridian.
      {"latitude text", 200, feature(R"({"coordinates":[13.4,"52.5"]})", "{}"), "Ort ohne Koordinaten."},
      {"longitude null", 200, feature(R"({"coordinates":[null,52.5]})", "{}"), "Ort ohne Koordinaten."},
      {"one entry", 200, feature(R"({"coordinates":[13.4]})", "{}"), "Ort ohne Koordinaten."},
      {"no entry", 200, feature(R"({"coordinates":[]})", "{}"), "Ort ohne Koordinaten."},
  };
  for (const auto& c : cases) {
    // Only the 502 case is served as HTML. Every other body, even an empty one or one that is not
    // JSON, is served as JSON.
    FakeService geocoder(c.status, c.body, c.status == 502 ? "text/html" : "application/json");
    geocoder.start();
    // A client of its own closes its connection before the server stops.
    const auto client = test::api_client();
    EXPECT_EQ(outcome(lookup_place(*client, geocoder.origin(), "Xyzdorf")), c.expected) << c.label;
  }
}

// A refused connection here and a timed-out one in the next test both give the same unreachable
// text.
TEST(PlaceLookup, NoConnectionIsReportedAsSuch) {
  const auto client = test::api_client();
  EXPECT_EQ(lookup_place(*client, test::refusing_origin(), "Bielefeld").error(),
            "Ortssuche nicht erreichbar. Internet prüfen.");
}

TEST(PlaceLookup, SlowGeocoderIsNotReachable) {
  FakeService geocoder(200, "{}");
  geocoder.mode(FakeService::Mode::hang).start();
  // The client's 300 ms timeout is what ends the wait on the hanging server and turns it into the
  // unreachable error.
  const auto client = test::api_client(std::chrono::milliseconds(300));
  EXPECT_EQ(lookup_place(*client, geocoder.origin(), "Bielefeld").error(),
            "Ortssuche nicht erreichbar. Internet prüfen.");
}

}  // namespace
}  // namespace welm
