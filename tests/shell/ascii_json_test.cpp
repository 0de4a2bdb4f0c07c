#include "shell/ascii_json.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace welm {
namespace {

using nlohmann::json;

bool is_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TEST(AsciiJson, CharactersBeyondAsciiAreEscaped) {
  const struct {
    const char* label;
    std::string json;
    std::string ascii;
  } cases[] = {
      {"ASCII alone, escapes kept", R"({"a":"x\"\u00e4\\n","b":[1,-0.5,null]})", R"({"a":"x\"\u00e4\\n","b":[1,-0.5,null]})"},
      {"two bytes", "\"Bäcker\"", R"("B\u00e4cker")"},
      {"three bytes", "\"Kein HTTPS – Browser\"", R"("Kein HTTPS \u2013 Browser")"},
      {"four bytes: a pair of halves", "\"😀\"", R"("\ud83d\ude00")"},
      {"after a long run of ASCII", "\"abcdefghijklmnopß\"", R"("abcdefghijklmnop\u00df")"},
      {"one after another", "\"äöü\"", R"("\u00e4\u00f6\u00fc")"},
      {"a broken sequence", "\"\xC3\x28\"", R"("\ufffd(")"},
      {"cut off at the end", "\"a\xE2\x80", R"("a\ufffd)"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string out = "{\"ok\":";
    append_ascii_json(out, c.json);
    EXPECT_EQ(out, "{\"ok\":" + c.ascii);
  }
}

TEST(AsciiJson, TheSameValueInAsciiAlone) {
  const json value = {{"leads", {{"node/1", {{"name", "Café Süß – 😀"}, {"reasons", {"Größe", "ÄÖÜ"}}, {"km", 1.5}}}}},
                      {"ключ", "値"}};
  const std::string text = value.dump();
  std::string ascii;
  append_ascii_json(ascii, text);
  EXPECT_TRUE(is_ascii(ascii));
  EXPECT_EQ(json::parse(ascii), value);
}

// An answer of megabytes, most of its letters beyond ASCII: its ASCII form is
// written into one text of its own size (and the room asked for), never grown
// on the way, which would copy it and hold up to twice its size.
TEST(AsciiJson, ALargeAnswerIsSizedOnce) {
  std::string answer = "{\"leads\":[";
  for (int i = 0; i < 40000; ++i) answer += "\"Bäckerei Müller – Größe 😀\",";
  answer += "null]}";
  std::string ascii;
  append_ascii_json(ascii, answer);
  EXPECT_EQ(ascii.capacity(), ascii.size());

  const std::string text = wrap_ascii_json("{\"ok\":", answer, "}", 64);
  EXPECT_EQ(text, "{\"ok\":" + ascii + "}");
  EXPECT_EQ(text.capacity(), text.size() + 64);
  EXPECT_EQ(json::parse(text)["ok"], json::parse(answer));
}

}  // namespace
}  // namespace welm
