/*
 * Tests turning one map-data element (JSON) into a Business record through business_from_element,
 * with a caller-held DedupeSet that remembers keys across calls. It also tests the JSON form from
 * business_json, distance_km and sort_businesses. Elements come either as JSON text or from
 * point(), and each is converted against one fixed centre so that km is predictable. The sorting
 * tests build bare records with scored() and compare only the resulting order of ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "osm/business_records.h"
#include "osm/distance.h"

namespace welm {
namespace {

using nlohmann::json;

// The centre every conversion measures km from; point() puts elements here by default, so their km
// is 0.
constexpr double centre_lat = 52.0;
constexpr double centre_lon = 8.5;

// Builds a node with numeric coordinates and the given tags; tests that need a way, a text
// coordinate or a missing field write the JSON themselves.
json point(int id, json tags, double lat = centre_lat, double lon = centre_lon) {
  return {{"type", "node"}, {"id", id}, {"lat", lat}, {"lon", lon}, {"tags", std::move(tags)}};
}

// Takes the DedupeSet from the caller so a sequence of conversions shares one memory of keys
// already claimed.
std::optional<Business> convert(const json& element, DedupeSet& seen) {
  return business_from_element(element, seen, centre_lat, centre_lon);
}

// A fresh DedupeSet per call, so no earlier element can make this one a duplicate.
std::optional<Business> convert(const json& element) {
  DedupeSet seen;
  return convert(element, seen);
}

struct KeepCase {
  const char* label;
  const char* element;
  bool kept;
};

// The expected results require an object with a textual type, an id, a tags object, a textual name
// that is not only blanks (non-ASCII blanks included) and both coordinates. A non-empty textual
// brand or any brand:wikidata drops the element, while an empty or non-text brand does not. A
// top-level lat that is present, even as text or null, is read instead of center, so those ways
// are dropped despite a valid centre.
TEST(BusinessRecords, WhichElementsCount) {
  const KeepCase cases[] = {
      {"plain point", R"({"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A"}})", true},
      {"no tags key", R"({"type":"node","id":1,"lat":52,"lon":8,"name":"A"})", false},
      {"tags no object", R"({"type":"node","id":1,"lat":52,"lon":8,"tags":["name","A"]})", false},
      {"no name", R"({"type":"node","id":1,"lat":52,"lon":8,"tags":{"shop":"bakery"}})", false},
      {"name not text", R"({"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":5}})", false},
      {"name of blanks", "{\"type\":\"node\",\"id\":1,\"lat\":52,\"lon\":8,\"tags\":{\"name\":\" \\t\\u00a0\\u3000 \"}}",
       false},
      {"empty brand", R"({"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A","brand":""}})", true},
      {"numeric brand", R"({"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A","brand":5}})", true},
      {"brand", R"({"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A","brand":"Kette"}})", false},
      {"brand wikidata", R"({"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A","brand:wikidata":"Q1"}})",
       false},
      {"no coordinates", R"({"type":"node","id":1,"tags":{"name":"A"}})", false},
      {"no longitude", R"({"type":"node","id":1,"lat":52,"tags":{"name":"A"}})", false},
      {"centre", R"({"type":"way","id":1,"center":{"lat":52,"lon":8},"tags":{"name":"A"}})", true},
      {"text lat beats centre", R"({"type":"way","id":1,"lat":"52","center":{"lat":52,"lon":8},"tags":{"name":"A"}})",
       false},
      {"null lat beats centre", R"({"type":"way","id":1,"lat":null,"center":{"lat":52,"lon":8},"tags":{"name":"A"}})",
       false},
      {"centre not object", R"({"type":"way","id":1,"center":[52,8],"tags":{"name":"A"}})", false},
      {"centre text", R"({"type":"way","id":1,"center":{"lat":"52","lon":8},"tags":{"name":"A"}})", false},
      {"no type", R"({"id":1,"lat":52,"lon":8,"tags":{"name":"A"}})", false},
      {"type not text", R"({"type":1,"id":1,"lat":52,"lon":8,"tags":{"name":"A"}})", false},
      {"no id", R"({"type":"node","lat":52,"lon":8,"tags":{"name":"A"}})", false},
      {"not an object", R"(["tags"])", false},
  };
  // The label is streamed into the failure message so a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(convert(json::parse(c.element)).has_value(), c.kept) << c.label;
}

// Expected trace: the name loses its leading blanks and trailing no-break space, craft carpenter
// gives type Tischlerei and category handwerk, and the empty phone and non-text email fall back to
// their contact: tags. Wheelchair yes becomes the one fact. The centre equals the search centre,
// so km is exactly 0.
TEST(BusinessRecords, FieldsOfAWholeElement) {
  const auto business = convert(json::parse(R"({"type":"way","id":4711,"center":{"lat":52,"lon":8.5},"tags":{
      "name":"  Tischlerei Holz\u00a0","craft":"carpenter","addr:street":"Hauptstraße","addr:housenumber":"5",
      "addr:postcode":"33602","addr:city":"Bielefeld","phone":"","contact:phone":"+49 521 1","email":7,
      "contact:email":"info@holz.de","opening_hours":"Mo-Fr 08:00-17:00","wheelchair":"yes"}})"));
  ASSERT_TRUE(business);
  EXPECT_EQ(business->id, "way/4711");
  EXPECT_EQ(business->name, "Tischlerei Holz");
  EXPECT_EQ(business->type, "Tischlerei");
  EXPECT_EQ(business->address, "Hauptstraße 5, 33602 Bielefeld");
  EXPECT_EQ(business->city, "Bielefeld");
  EXPECT_EQ(business->phone, "+49 521 1");
  EXPECT_EQ(business->email, "info@holz.de");
  EXPECT_EQ(business->hours, "Mo-Fr 08:00-17:00");
  EXPECT_EQ(business->category, "handwerk");
  EXPECT_EQ(business->facts, std::vector<std::string>{"Rollstuhlgerecht"});
  EXPECT_EQ(business->lat, 52.0);
  EXPECT_EQ(business->lon, 8.5);
  EXPECT_EQ(business->km, 0.0);
  // The JSON form carries fields the element never gave: an empty website, kind none, score 100
  // and one reason. The expected text also pins the key order.
  EXPECT_EQ(business_json(*business).dump(),
            R"({"id":"way/4711","name":"Tischlerei Holz","type":"Tischlerei","address":"Hauptstraße 5, 33602 Bielefeld",)"
            R"("city":"Bielefeld","phone":"+49 521 1","email":"info@holz.de","website":"","kind":"none","score":100,)"
            R"("reasons":["Keine Website gefunden"],"lat":52.0,"lon":8.5,"km":0.0,"category":"handwerk",)"
            R"("hours":"Mo-Fr 08:00-17:00","facts":["Rollstuhlgerecht"]})");
}

// The id is the type, a slash and the JSON text of the id, so a textual id keeps its quotes and a
// large integer stays exact.
TEST(BusinessRecords, IdIsTypeAndTheIdsJsonText) {
  EXPECT_EQ(convert(json::parse(R"({"type":"relation","id":"r7","lat":1,"lon":2,"tags":{"name":"A"}})"))->id,
            "relation/\"r7\"");
  EXPECT_EQ(convert(json::parse(R"({"type":"node","id":123456789012,"lat":1,"lon":2,"tags":{"name":"A"}})"))->id,
            "node/123456789012");
}

// The expected layout joins street and house number with a space, and postcode and city with a
// space, then puts a comma between the two groups. An empty or non-text tag counts as absent, and
// no usable tags give an empty address.
TEST(BusinessRecords, AddressLines) {
  const std::pair<json, const char*> cases[] = {
      {{{"addr:street", "Hauptstraße"}, {"addr:housenumber", "5"}, {"addr:postcode", "33602"}, {"addr:city", "Bielefeld"}},
       "Hauptstraße 5, 33602 Bielefeld"},
      {{{"addr:postcode", "33602"}, {"addr:city", "Bielefeld"}}, "33602 Bielefeld"},
      {{{"addr:street", "Hauptstraße"}}, "Hauptstraße"},
      {{{"addr:housenumber", "5"}, {"addr:city", "Bielefeld"}}, "5, Bielefeld"},
      {{{"addr:street", ""}, {"addr:postcode", 33602}}, ""},
      {json::object(), ""},
  };
  // Each case adds a name so the element is kept and only its address varies.
  for (const auto& [address_tags, expected] : cases) {
    json tags = address_tags;
    tags["name"] = "A";
    EXPECT_EQ(convert(point(1, tags))->address, expected) << address_tags.dump();
  }
}

// The key is the trimmed name and the address line joined by a bar. The first element to claim a
// key is kept and later ones are dropped, whatever their type or position.
TEST(BusinessRecords, DedupeByTrimmedNameAndAddressFirstWins) {
  DedupeSet seen;
  // A point and a way of the same shop: the first in the answer stays.
  EXPECT_TRUE(convert(point(1, {{"name", "Anna"}}), seen));
  // " Anna " trims to point 1's key, and the way's centre differs from point 1's coordinates, so
  // position is no part of the key.
  EXPECT_FALSE(convert(json{{"type", "way"}, {"id", 2}, {"center", {{"lat", 52}, {"lon", 8}}},
                            {"tags", {{"name", " Anna "}}}},
                       seen));
  // Different addresses, also when only the letter case differs, both stay.
  EXPECT_TRUE(convert(point(3, {{"name", "Anna"}, {"addr:street", "Hauptstraße"}, {"addr:housenumber", "5"}}), seen));
  // Keys are case-sensitive: a lowercase street here, and a lowercase name below, each make a new
  // key.
  EXPECT_TRUE(convert(point(4, {{"name", "Anna"}, {"addr:street", "hauptstraße"}, {"addr:housenumber", "5"}}), seen));
  EXPECT_TRUE(convert(point(5, {{"name", "anna"}}), seen));
  // Checks the key format directly: the name, a bar, then the address line.
  EXPECT_EQ(seen.count("Anna|Hauptstraße 5"), 1u);
  // An element without coordinates is dropped before it claims its key.
  EXPECT_FALSE(convert(json{{"type", "node"}, {"id", 6}, {"tags", {{"name", "Bert"}}}}, seen));
  // Bert is kept, which shows that node 6, dropped for lacking coordinates, never entered its key.
  EXPECT_TRUE(convert(point(7, {{"name", "Bert"}}), seen));
  // An element without identity is dropped after it claimed its key.
  EXPECT_FALSE(convert(json{{"id", 8}, {"lat", 1}, {"lon", 2}, {"tags", {{"name", "Carla"}}}}, seen));
  // Carla is dropped although this element is complete, because element 8, lacking a type, already
  // entered the key.
  EXPECT_FALSE(convert(point(9, {{"name", "Carla"}}), seen));
}

TEST(BusinessRecords, CoordinatesAndDistance) {
  // Whole-number coordinates in the JSON come out as the same doubles.
  const auto whole = convert(json::parse(R"({"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A"}})"));
  EXPECT_EQ(whole->lat, 52.0);
  EXPECT_EQ(whole->lon, 8.0);
  // Expected values from the haversine formula with its constants, computed apart.
  EXPECT_EQ(convert(point(1, {{"name", "A"}}, 52.01, 8.5))->km, 1.1119492664453663);
  EXPECT_EQ(distance_km(52.0, 8.5, 52.0, 8.52), 1.3691686474178884);
  EXPECT_EQ(distance_km(52.52, 13.405, 52.5, 13.4), 2.249494381679518);
  // Identical points give exactly zero, not a rounding remainder.
  EXPECT_EQ(distance_km(52.0, 8.5, 52.0, 8.5), 0.0);
}

// Fills only the fields sort_businesses reads in these tests.
Business scored(const char* id, std::optional<int> score, double km) {
  Business business;
  business.id = id;
  business.score = score;
  business.km = km;
  return business;
}

// Takes the vector by value, sorts the copy and returns the ids in their new order.
std::vector<std::string> sorted_ids(std::vector<Business> businesses) {
  sort_businesses(businesses);
  std::vector<std::string> ids;
  for (const auto& b : businesses) ids.push_back(b.id);
  return ids;
}

TEST(BusinessRecords, SortByScoreThenDistanceStable) {
  using Ids = std::vector<std::string>;
  // Higher score sorts first and distance only breaks ties: 100, then 90, then a missing score,
  // although site is the nearest.
  EXPECT_EQ(sorted_ids({scored("social", 90, 0.1), scored("site", std::nullopt, 0.0), scored("none", 100, 9.0)}),
            (Ids{"none", "social", "site"}));
  // Equal (missing) scores fall back to the smaller km.
  EXPECT_EQ(sorted_ids({scored("far", std::nullopt, 1.2), scored("near", std::nullopt, 0.4)}), (Ids{"near", "far"}));
  // Equal score and km keep their input order, so the sort is stable.
  EXPECT_EQ(sorted_ids({scored("a", std::nullopt, 0.5), scored("b", std::nullopt, 0.5), scored("c", std::nullopt, 0.5)}),
            (Ids{"a", "b", "c"}));
  // A missing score counts as 50.
  EXPECT_EQ(sorted_ids({scored("none", std::nullopt, 1.0), scored("fifty", 50, 1.0)}), (Ids{"none", "fifty"}));
  // With score 50 against a missing score and equal km, the input order wins in both directions,
  // so the two keys compare equal.
  EXPECT_EQ(sorted_ids({scored("fifty", 50, 1.0), scored("none", std::nullopt, 1.0)}), (Ids{"fifty", "none"}));
  // The missing score still outranks 40, although forty is nearer.
  EXPECT_EQ(sorted_ids({scored("forty", 40, 0.0), scored("none", std::nullopt, 3.0)}), (Ids{"none", "forty"}));
  // Total order: -0 before +0, a NaN with its sign bit clear after every number.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // -0.0 and 0.0 compare equal under <, so minus sorting before plus against their input order
  // shows km is compared by total order.
  EXPECT_EQ(sorted_ids({scored("nan", 100, nan), scored("plus", 100, 0.0), scored("minus", 100, -0.0),
                        scored("far", 100, 5.0)}),
            (Ids{"minus", "plus", "far", "nan"}));
  // A NaN with its sign bit set sorts before every number.
  EXPECT_EQ(sorted_ids({scored("far", 100, 5.0), scored("negative nan", 100, -nan)}), (Ids{"negative nan", "far"}));
}

}  // namespace
}  // namespace welm
