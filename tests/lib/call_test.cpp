#include "lib/call.h"

#include <gtest/gtest.h>

#include "support/recording_responder.h"

namespace welm {
namespace {

using test::CallFixture;

struct ArgCase {
  const char* label;
  nlohmann::json args;
  std::string expected;  // the rejection text; empty when the value is read
};

TEST(CallArguments, ReadingAndRejectingTable) {
  const ArgCase cases[] = {
      {"missing key", nlohmann::json::object(),
       "invalid args `radius` for command `search`: command search missing required key radius"},
      {"text for number", {{"radius", "5"}},
       "invalid args `radius` for command `search`: invalid type: string \"5\", expected u32"},
      {"negative", {{"radius", -1}},
       "invalid args `radius` for command `search`: invalid value: integer `-1`, expected u32"},
      {"too large", {{"radius", 4294967296ULL}},
       "invalid args `radius` for command `search`: invalid value: integer `4294967296`, expected u32"},
      {"fraction", {{"radius", 2.5}},
       "invalid args `radius` for command `search`: invalid type: floating point `2.5`, expected u32"},
      {"largest", {{"radius", 4294967295ULL}}, ""},
  };
  for (const auto& c : cases) {
    CallFixture fx;
    const Call call = fx.make("search", c.args);
    const auto value = call.arg_u32("radius");
    if (c.expected.empty()) {
      EXPECT_TRUE(value.has_value()) << c.label;
      EXPECT_EQ(fx.out->answers(), 0) << c.label;
    } else {
      EXPECT_FALSE(value.has_value()) << c.label;
      EXPECT_EQ(fx.out->answer_json(), nlohmann::json(c.expected).dump()) << c.label;
    }
  }
}

TEST(CallArguments, StringListRejectsANonTextElement) {
  CallFixture fx;
  const Call call = fx.make("audit_sites", {{"urls", {"a", 3}}});
  EXPECT_FALSE(call.arg_string_list("urls"));
  EXPECT_EQ(fx.out->answer_json(),
            nlohmann::json("invalid args `urls` for command `audit_sites`: invalid type: integer `3`, expected a string")
                .dump());
}

TEST(CallAnswers, ExactlyOnceAndKeyOrder) {
  CallFixture fx;
  const Call call = fx.make("x");
  nlohmann::ordered_json record;
  record["place"] = "Köln";
  record["lat"] = 1.5;
  call.resolve(record);
  call.reject("late");
  ASSERT_EQ(fx.out->answers(), 1);
  EXPECT_EQ(fx.out->answer_json(), "{\"place\":\"Köln\",\"lat\":1.5}");

  CallFixture passed;
  passed.make("y").resolve(nlohmann::json::parse(R"({"settings":{"b":1,"a":2},"leads":{}})"));
  EXPECT_EQ(passed.out->answer_json(), R"({"leads":{},"settings":{"a":2,"b":1}})");
}

}  // namespace
}  // namespace welm
