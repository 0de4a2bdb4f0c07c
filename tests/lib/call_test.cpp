/*
 * Tests how a Call reads typed arguments and answers the page through its Responder. A failed read
 * answers the call with a rejection naming the key and the command, while a successful read sends
 * nothing. resolve keeps an ordered_json's key order, and a plain json comes out with sorted keys.
 * Any answer after the first is dropped. resolve_large hands over the replace-mode dump with spare
 * capacity behind it and lets go of the value.
 */
#include "lib/call.h"

#include <gtest/gtest.h>

#include "support/recording_responder.h"

namespace welm {
namespace {

using test::CallFixture;

// One table row: the label names the case in failure output, and args is the whole argument object
// of a `search` call.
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
    // A fresh fixture for each row, so each row's answer count starts at zero.
    CallFixture fx;
    const Call call = fx.make("search", c.args);
    // The u32 range is 0 to 4294967295: the "too large" row is 2^32, one above it, and is refused
    // while "largest" reads.
    const auto value = call.arg_u32("radius");
    if (c.expected.empty()) {
      EXPECT_TRUE(value.has_value()) << c.label;
      // A successful read sends nothing, so the call stays open for its real answer.
      EXPECT_EQ(fx.out->answers(), 0) << c.label;
    } else {
      EXPECT_FALSE(value.has_value()) << c.label;
      EXPECT_EQ(fx.out->answer_json(), nlohmann::json(c.expected).dump()) << c.label;
    }
  }
}

TEST(CallArguments, StringListRejectsANonTextElement) {
  CallFixture fx;
  // One element of the wrong type refuses the whole list, and the rejection quotes that element.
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
  // This second answer comes late and must not reach the responder.
  call.reject("late");
  ASSERT_EQ(fx.out->answers(), 1);
  EXPECT_EQ(fx.out->answer_json(), "{\"place\":\"Köln\",\"lat\":1.5}");

  CallFixture passed;
  // Parsed into plain json, keys come out sorted, so `leads` precedes `settings` and `a` precedes
  // `b` whatever the input order.
  passed.make("y").resolve(nlohmann::json::parse(R"({"settings":{"b":1,"a":2},"leads":{}})"));
  EXPECT_EQ(passed.out->answer_json(), R"({"leads":{},"settings":{"a":2,"b":1}})");
}

// Keeps the one answer's text as it came, buffer and all.
class KeptAnswer : public Responder {
 public:
  // Counts the calls so the test can see that a second resolve_large is not passed on.
  void answer(bool success, std::string json) override {
    ++answers;
    ok = success;
    // Moved in, so the test sees the capacity the string arrived with.
    text = std::move(json);
  }
  void emit(std::string, std::string) override {}
  int answers = 0;
  bool ok = false;
  std::string text;
};

// A large answer's text is the one `resolve` gives, written at its final
// size with room behind it for the envelope, and the value is let go.
TEST(CallAnswers, ALargeAnswerIsTheSameTextWrittenOnceWithRoomBehindIt) {
  const auto record = [](std::string text) {
    nlohmann::ordered_json value;
    value["url"] = "https://example.de/" + text;
    value["title"] = std::move(text);
    // Covers null, a boolean, an empty object and a text needing escapes, including the control
    // byte 0x01.
    value["list"] = {1.5, nullptr, true, nlohmann::ordered_json::object(), "a\"b\\c\n\x01"};
    return value;
  };
  // "\xC3\x28" is no valid sequence and "\xE2\x80" is cut short, so both compared texts hold
  // replacement characters there. 3 << 20 is 3 MiB of 'a', far past the 1000-byte line below.
  const struct {
    const char* label;
    nlohmann::ordered_json value;
  } cases[] = {
      {"short, beyond ASCII", record("B\xC3\xA4" "cker \xE2\x80\x93 \xF0\x9F\x98\x80")},
      {"broken bytes replaced", record("a\xC3\x28" "b\xE2\x80")},
      {"megabytes", record(std::string(3 << 20, 'a'))},
      {"no object", nlohmann::ordered_json::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto out = std::make_shared<KeptAnswer>();
    const Call call("x", nlohmann::json::object(), out, std::make_shared<AppState>());
    nlohmann::ordered_json value = c.value;
    call.resolve_large(std::move(value));
    // The late second call must be ignored, so answers stays 1.
    call.resolve_large(nlohmann::ordered_json("late"));
    EXPECT_EQ(out->answers, 1);
    EXPECT_TRUE(out->ok);
    EXPECT_EQ(out->text, c.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    EXPECT_GE(out->text.capacity(), out->text.size() + answer_room);
    // A short text's first buffer is set by the string itself.
    if (out->text.size() > 1000) {
      EXPECT_EQ(out->text.capacity(), out->text.size() + answer_room) << "grown step by step";
    }
    // A moved-from nlohmann value is null, so this holds once resolve_large has taken the value by
    // move.
    EXPECT_TRUE(value.is_null()) << "the value is still held";
  }
}

}  // namespace
}  // namespace welm
