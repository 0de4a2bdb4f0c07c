/*
 * Tests plan_route and command_plan_route. plan_route orders stops by nearest neighbour, starting
 * from a home point or else from the first stop, sums the leg distances and builds a directions
 * link. command_plan_route checks its arguments, looks the home up through the geocoder and
 * answers the plan as JSON. The link uses the start as origin, the last visited stop as
 * destination and the stops between as waypoints. It picks walking only when the total is under 4
 * km.
 */
#include <gtest/gtest.h>

#include "fake_services.h"
#include "osm/distance.h"
#include "osm/route.h"
#include "osm/route_command.h"

namespace welm {
namespace {

using nlohmann::json;
using test::CallFixture;
using test::FakeService;

// Every expected link starts with this prefix, followed by origin, destination, travel mode and
// then any waypoints, in that order.
constexpr const char* maps = "https://www.google.com/maps/dir/?api=1";

TEST(RoutePlanning, OneStopWithoutHome) {
  // With one stop and no home, origin and destination are the same point. The distance is then
  // zero, so the mode is walking.
  const RoutePlan plan = plan_route(std::nullopt, {{52, 8.5}});
  EXPECT_EQ(plan.order, std::vector<size_t>{0});
  EXPECT_EQ(plan.km, 0.0);
  EXPECT_EQ(plan.url, std::string(maps) + "&origin=52.000000,8.500000&destination=52.000000,8.500000&travelmode=walking");
}

TEST(RoutePlanning, OneStopFromHome) {
  const RoutePlan plan = plan_route(GeoPoint{52.03, 8.53}, {{52.0, 8.5}});
  EXPECT_EQ(plan.order, std::vector<size_t>{0});
  // km is compared exactly, so the plan must reach it through the same distance_km call with the
  // same arguments in the same order.
  EXPECT_EQ(plan.km, distance_km(52.03, 8.53, 52.0, 8.5));
  EXPECT_EQ(plan.url, std::string(maps) + "&origin=52.030000,8.530000&destination=52.000000,8.500000&travelmode=walking");
}

TEST(RoutePlanning, NearestNeighbourWithoutHomeStartsAtTheFirstStop) {
  // 0 lies west, 1 far east, 2 between them: 0 → 2 → 1.
  const std::vector<GeoPoint> stops = {{52.0, 8.40}, {52.0, 8.60}, {52.0, 8.45}};
  const RoutePlan plan = plan_route(std::nullopt, stops);
  EXPECT_EQ(plan.order, (std::vector<size_t>{0, 2, 1}));
  // The expected sum starts at 0.0 and adds the legs in visit order. Exact equality means the plan
  // must add them in that same order, or rounding could differ.
  EXPECT_EQ(plan.km, 0.0 + distance_km(52.0, 8.40, 52.0, 8.45) + distance_km(52.0, 8.45, 52.0, 8.60));
  // Without a home the first stop is the origin and stop 1 is the destination, so only stop 2 is a
  // waypoint.
  EXPECT_EQ(plan.url, std::string(maps) +
                          "&origin=52.000000,8.400000&destination=52.000000,8.600000&travelmode=driving"
                          "&waypoints=52.000000,8.450000");
}

TEST(RoutePlanning, FromHomeEveryStopButTheLastIsAWaypoint) {
  const std::vector<GeoPoint> stops = {{52.0, 8.60}, {52.0, 8.45}, {52.0, 8.50}};
  const RoutePlan plan = plan_route(GeoPoint{52.0, 8.40}, stops);
  // From home at 8.40 the nearest stop is 1 (8.45), then 2 (8.50), then 0 (8.60). Stop 0 becomes
  // the destination, and 1 and 2 are waypoints joined by an encoded '|' (%7C).
  EXPECT_EQ(plan.order, (std::vector<size_t>{1, 2, 0}));
  EXPECT_EQ(plan.km, 0.0 + distance_km(52.0, 8.40, 52.0, 8.45) + distance_km(52.0, 8.45, 52.0, 8.50) +
                         distance_km(52.0, 8.50, 52.0, 8.60));
  EXPECT_EQ(plan.url, std::string(maps) +
                          "&origin=52.000000,8.400000&destination=52.000000,8.600000&travelmode=driving"
                          "&waypoints=52.000000,8.450000%7C52.000000,8.500000");
}

TEST(RoutePlanning, EqualDistancesGoToTheLowerIndex) {
  // Stops 1 and 2 lie exactly as far east and west of stop 0; then 3 and 4 at the same point.
  const RoutePlan mirrored = plan_route(std::nullopt, {{52.0, 8.5}, {52.0, 8.75}, {52.0, 8.25}});
  // From stop 0 at 8.5, stops at 8.75 and 8.25 are equally far. Whichever sits at index 1 wins the
  // tie, so the order is 0, 1, 2 both ways.
  EXPECT_EQ(mirrored.order, (std::vector<size_t>{0, 1, 2}));
  const RoutePlan mirrored_back = plan_route(std::nullopt, {{52.0, 8.5}, {52.0, 8.25}, {52.0, 8.75}});
  EXPECT_EQ(mirrored_back.order, (std::vector<size_t>{0, 1, 2}));
  // From home at 8.0, stops 1 and 2 are both nearest at 8.3, and the lower index, 1, goes first.
  // Stop 2 follows at zero distance, then stop 0.
  const RoutePlan same_point = plan_route(GeoPoint{52.0, 8.0}, {{52.0, 8.6}, {52.0, 8.3}, {52.0, 8.3}});
  EXPECT_EQ(same_point.order, (std::vector<size_t>{1, 2, 0}));
}

TEST(RoutePlanning, WalkingBelowFourKilometres) {
  // Along a meridian from 52.0: 0.0359° is 3.99 km, 0.036° is 4.003 km.
  const RoutePlan walk = plan_route(std::nullopt, {{52.0, 8.5}, {52.0359, 8.5}});
  EXPECT_LT(walk.km, 4.0);
  EXPECT_TRUE(walk.url.ends_with("&travelmode=walking")) << walk.url;
  const RoutePlan drive = plan_route(std::nullopt, {{52.0, 8.5}, {52.036, 8.5}});
  EXPECT_GE(drive.km, 4.0);
  EXPECT_TRUE(drive.url.ends_with("&travelmode=driving")) << drive.url;
}

TEST(RoutePlanning, PointsWithSixDecimalsAndSigns) {
  // Coordinates are rounded to six decimals, so 151.2092955 becomes 151.209295. A tiny negative
  // such as -0.0000004 keeps its sign as -0.000000.
  const RoutePlan plan = plan_route(std::nullopt, {{-33.8688197, 151.2092955}, {-33.8688, -0.0000004}});
  EXPECT_TRUE(plan.url.find("origin=-33.868820,151.209295&destination=-33.868800,-0.000000") != std::string::npos)
      << plan.url;
}

// Each fixture gets a client of its own and points the geocoder origin at the given server.
CallFixture route_fixture(const std::string& geocoder) {
  CallFixture fx;
  fx.state->api_client = test::api_client();
  fx.state->origins.photon = geocoder;
  return fx;
}

TEST(RouteCommand, HomeLookedUpAndUsedAsOrigin) {
  FakeService geocoder(200, test::photon_answer(8.4, 52.0, {{"city", "Bielefeld"}}));
  geocoder.start();
  auto fx = route_fixture(geocoder.origin());
  // The home " Bielefeld " is trimmed before the lookup, as the request target shows. The
  // looked-up point 52.0, 8.4 becomes the origin, so the plan starts with stop 1 at 8.45.
  command_plan_route(fx.make("plan_route", {{"home", " Bielefeld "}, {"stops", {{52.0, 8.6}, {52, 8.45}}}}));
  ASSERT_TRUE(fx.out->answer_ok()) << fx.out->answer_json();
  const json plan = json::parse(fx.out->answer_json());
  EXPECT_EQ(plan["order"], json({1, 0}));
  EXPECT_EQ(plan["url"], std::string(maps) +
                             "&origin=52.000000,8.400000&destination=52.000000,8.600000&travelmode=driving"
                             "&waypoints=52.000000,8.450000");
  EXPECT_EQ(plan["km"].get<double>(), 0.0 + distance_km(52.0, 8.4, 52.0, 8.45) + distance_km(52.0, 8.45, 52.0, 8.6));
  // This pins the key order of the answer: order first, then url, with km last as in the final
  // test.
  EXPECT_TRUE(fx.out->answer_json().starts_with(R"({"order":[1,0],"url":")"));
  EXPECT_EQ(geocoder.last_request().target, "/api/?limit=1&lang=de&q=Bielefeld");
}

// An empty, blank, unknown, coordinate-less or unreachable home all give the same answer as
// planning with no home. A failed home lookup therefore never fails the command.
TEST(RouteCommand, HomeThatCannotBeFoundIsLeftOut) {
  const json stops = {{52.0, 8.6}, {52.0, 8.45}};
  auto plain = route_fixture(test::refusing_origin());
  command_plan_route(plain.make("plan_route", {{"home", ""}, {"stops", stops}}));
  ASSERT_TRUE(plain.out->answer_ok());

  FakeService unknown(200, R"({"features":[]})");
  FakeService no_coordinates(200, R"({"features":[{"geometry":{"coordinates":[8.4]}}]})");
  FakeService blanks_only(200, test::photon_answer(8.4, 52.0, {}));
  unknown.start();
  no_coordinates.start();
  blanks_only.start();
  for (const auto& [origin, home] :
       {std::pair{unknown.origin(), "Xyzdorf"}, std::pair{no_coordinates.origin(), "Bielefeld"},
        std::pair{test::refusing_origin(), "Bielefeld"}, std::pair{blanks_only.origin(), " \t "}}) {
    auto fx = route_fixture(origin);
    command_plan_route(fx.make("plan_route", {{"home", home}, {"stops", stops}}));
    EXPECT_EQ(fx.out->answer_json(), plain.out->answer_json()) << home;
  }
  // A blank home is never sent to the geocoder, while an unknown place costs exactly one request.
  EXPECT_EQ(unknown.hits(), 1);
  EXPECT_EQ(blanks_only.hits(), 0);
}

// Argument errors name the key and the command, and the expected texts put the key check before
// the type check. An empty stop list gives its own text. No case reaches the geocoder, even those
// with a home set.
TEST(RouteCommand, ArgumentsAndEmptyStops) {
  FakeService geocoder(200, test::photon_answer(8.4, 52.0, {}));
  geocoder.start();
  const struct {
    json args;
    std::string expected;
  } cases[] = {
      {{{"home", "Bielefeld"}, {"stops", json::array()}}, "Keine Betriebe ausgewählt."},
      {{{"stops", {{52, 8}}}}, "invalid args `home` for command `plan_route`: command plan_route missing required key home"},
      {{{"home", 1}, {"stops", {{52, 8}}}},
       "invalid args `home` for command `plan_route`: invalid type: integer `1`, expected a string"},
      {{{"home", ""}}, "invalid args `stops` for command `plan_route`: command plan_route missing required key stops"},
      {{{"home", ""}, {"stops", "52,8"}},
       "invalid args `stops` for command `plan_route`: invalid type: string \"52,8\", expected a sequence"},
      {{{"home", "Bielefeld"}, {"stops", {{52, 8, 1}}}},
       "invalid args `stops` for command `plan_route`: invalid length 3, expected a tuple of size 2"},
      {{{"home", "Bielefeld"}, {"stops", {{52, 8}, "52,8"}}},
       "invalid args `stops` for command `plan_route`: invalid type: string \"52,8\", expected a tuple of size 2"},
      {{{"home", "Bielefeld"}, {"stops", {{52, "8"}}}},
       "invalid args `stops` for command `plan_route`: invalid type: string \"8\", expected f64"},
      {{{"home", "Bielefeld"}, {"stops", {json::array()}}},
       "invalid args `stops` for command `plan_route`: invalid length 0, expected a tuple of size 2"},
  };
  for (const auto& c : cases) {
    auto fx = route_fixture(geocoder.origin());
    command_plan_route(fx.make("plan_route", c.args));
    EXPECT_FALSE(fx.out->answer_ok()) << c.args.dump();
    EXPECT_EQ(fx.out->answer_json(), json(c.expected).dump()) << c.args.dump();
  }
  // Counted after all cases: not one of them, including those with a valid home and an empty stop
  // list, looked the home up.
  EXPECT_EQ(geocoder.hits(), 0);
}

TEST(RouteCommand, WholeNumbersCountAsNumbers) {
  auto fx = route_fixture(test::refusing_origin());
  command_plan_route(fx.make("plan_route", {{"home", ""}, {"stops", {{52, 8.5}}}}));
  // Whole-number stops come out as six-decimal coordinates, and a zero distance is written as 0.0.
  EXPECT_EQ(fx.out->answer_json(),
            std::string(R"({"order":[0],"url":")") + maps +
                R"(&origin=52.000000,8.500000&destination=52.000000,8.500000&travelmode=walking","km":0.0})");
}

}  // namespace
}  // namespace welm
