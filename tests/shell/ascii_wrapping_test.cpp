// An answer put between its envelope's head and tail in ASCII: the same
// text as written anew, and, given the room, in the answer's own buffer.
#include <gtest/gtest.h>

#include <string>

#include "shell/ascii_json.h"

namespace welm {
namespace {

// The wrapped text as built piece by piece.
std::string expected_wrapping(const std::string& json) {
  std::string out = "{\"ok\":";
  append_ascii_json(out, json);
  return out + "}";
}

const struct {
  const char* label;
  std::string json;
} answers[] = {
    {"ASCII alone", R"({"url":"https://example.de/a?b=1","list":["x\"\\n"]})"},
    {"two bytes first", "\"\xC3\xA4" "bc\""},
    {"three bytes last", "\"abc \xE2\x80\x93\""},
    {"a pair of halves", "[\"\xF0\x9F\x98\x80\",\"\xF0\x9F\x98\x80x\"]"},
    {"nothing but characters beyond ASCII", "\"\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x80\x93\xF0\x9F\x98\x80\""},
    {"behind long runs of ASCII", "\"" + std::string(40, 'a') + "\xC3\x9F" + std::string(17, 'b') + "\xE2\x82\xAC\""},
    {"a broken sequence", "\"\xC3\x28\""},
    {"cut off at the end", "\"a\xE2\x80"},
    {"empty", ""},
};

// Free bytes asked for behind the text, as a toolkit asks for them.
constexpr size_t room = 64;

TEST(AsciiWrapping, GivesTheTextWrittenAnewWithOrWithoutRoom) {
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.label);
    const std::string expected = expected_wrapping(answer.json);
    std::string tight = answer.json;
    tight.shrink_to_fit();
    EXPECT_EQ(wrap_ascii_json("{\"ok\":", tight, "}"), expected);
    const std::string framed = wrap_ascii_json("{\"ok\":", tight, "}", room);
    EXPECT_EQ(framed, expected);
    EXPECT_GE(framed.capacity() - framed.size(), room);
    std::string roomy = answer.json;
    roomy.reserve(expected.size());
    EXPECT_EQ(wrap_ascii_json("{\"ok\":", std::move(roomy), "}"), expected);
  }
}

// An answer of megabytes must not stand twice in memory on its way to the
// page: with the room its envelope and a toolkit's framing need behind it,
// it keeps its buffer, and leaves that room free.
TEST(AsciiWrapping, AnAnswerWithRoomKeepsItsBuffer) {
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.label);
    // Longer than a string holds inside itself, whose buffer moves with it.
    std::string json = std::string(64, ' ') + answer.json;
    json.reserve(expected_wrapping(json).size() + room);
    const char* buffer = json.data();
    const std::string wrapped = wrap_ascii_json("{\"ok\":", std::move(json), "}", room);
    EXPECT_EQ(wrapped, expected_wrapping(std::string(64, ' ') + answer.json));
    EXPECT_EQ(wrapped.data(), buffer);
    EXPECT_GE(wrapped.capacity() - wrapped.size(), room);
  }
}

}  // namespace
}  // namespace welm
