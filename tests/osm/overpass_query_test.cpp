/*
 * Checks the coordinate text helpers and the Overpass query builder. shortest_decimal and
 * six_decimals turn doubles into text, clamp_radius bounds the search radius, and
 * build_overpass_query puts one clause per selector of each requested category between a fixed
 * header and footer. The last test pins the size of the category table, so the expected query
 * strings here depend on that table's contents and order.
 */
#include <gtest/gtest.h>

#include "osm/number_text.h"
#include "osm/overpass_query.h"

namespace welm {
namespace {

// Plain notation means no exponent, even for 1e-7 or 1e21. The last case needs all seventeen
// significant digits to read back as the same double.
TEST(NumberText, ShortestRoundTripInPlainNotation) {
  const std::pair<double, const char*> cases[] = {
      {52.52, "52.52"}, {13.405, "13.405"}, {48.0, "48"},   {-0.1275, "-0.1275"},
      {0.1, "0.1"},     {1e-7, "0.0000001"}, {1e21, "1000000000000000000000"},
      {52.516274499999994, "52.516274499999994"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(shortest_decimal(value), text) << text;
}

// Six places are always written, trailing zeros included. In -13.4050001 the sign stays and the
// seventh digit is dropped, since it is below the half.
TEST(NumberText, SixDecimalsRoundHalfToEven) {
  const std::pair<double, const char*> cases[] = {
      {52.0, "52.000000"},     {8.5, "8.500000"},       {-13.4050001, "-13.405000"},
      {0.0078125, "0.007812"},  // exactly halfway (1/128): down to the even digit
      {0.0234375, "0.023438"},  // exactly halfway (3/128): up to the even digit
      {0.1234565, "0.123456"},  // the nearest double lies just below the half
      {3.0000015, "3.000002"},  // and this one just above it
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(six_decimals(value), text) << text;
}

// Both bounds, 300 and 15000, are inclusive. The cases 0 and the largest uint32_t show that each
// end clamps without wrapping.
TEST(OverpassQuery, RadiusIsClamped) {
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 300},         {299, 300},     {300, 300},
                                                 {301, 301},       {15000, 15000}, {15001, 15000},
                                                 {4294967295u, 15000}};
  for (const auto& [given, clamped] : cases) EXPECT_EQ(clamp_radius(given), clamped) << given;
}

TEST(OverpassQuery, ClausesInTableOrderOncePerCategory) {
  struct Case {
    std::vector<std::string> cats;
    uint32_t radius;
    double lat, lon;
    const char* query;
  };
  // Case two shows that a duplicate key adds nothing and that clauses follow the table's order,
  // not the request's. Cases three and four show that an unknown, differently cased or padded key
  // adds no clause but still yields the empty union "()".
  const Case cases[] = {
      {{"handwerk"}, 2000, 52.52, 13.405,
       R"([out:json][timeout:60];(nwr["name"]["craft"](around:2000,52.52,13.405););out center tags;)"},
      {{"dienst", "handwerk", "handwerk"}, 300, 48.0, -0.5,
       R"([out:json][timeout:60];(nwr["name"]["craft"](around:300,48,-0.5);)"
       R"(nwr["name"]["office"](around:300,48,-0.5);nwr["name"]["amenity"="driving_school"](around:300,48,-0.5););)"
       R"(out center tags;)"},
      {{"auto"}, 1000, 1, 2, "[out:json][timeout:60];();out center tags;"},
      {{"Handwerk", "handwerk "}, 1000, 1, 2, "[out:json][timeout:60];();out center tags;"},
      {{"handel", "beauty", "gesundheit", "gastro"}, 15000, 51.0, 7.25,
       R"([out:json][timeout:60];()"
       R"(nwr["name"]["amenity"~"^(restaurant|cafe|bar|pub|fast_food|ice_cream|biergarten)$"](around:15000,51,7.25);)"
       R"(nwr["name"]["shop"~"^(hairdresser|beauty|cosmetics|massage|tattoo|nail_salon)$"](around:15000,51,7.25);)"
       R"(nwr["name"]["healthcare"](around:15000,51,7.25);)"
       R"(nwr["name"]["amenity"~"^(doctors|dentist|veterinary)$"](around:15000,51,7.25);)"
       R"(nwr["name"]["shop"]["shop"!~"^(hairdresser|beauty|cosmetics|massage|tattoo|nail_salon|vacant|kiosk)$"])"
       R"((around:15000,51,7.25););out center tags;)"},
  };
  // The coordinates inside each clause use the shortest form, so 48.0 becomes 48 and 7.25 stays as
  // written.
  for (const auto& c : cases) EXPECT_EQ(build_overpass_query(c.cats, c.radius, c.lat, c.lon), c.query);
}

TEST(OverpassQuery, TableHoldsEightSelectors) {
  size_t selectors = 0;
  for (const auto& category : trade_categories()) selectors += category.selectors.size();
  EXPECT_EQ(trade_categories().size(), 6u);
  EXPECT_EQ(selectors, 8u);
}

}  // namespace
}  // namespace welm
