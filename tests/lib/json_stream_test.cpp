#include "lib/json_stream.h"

#include <gtest/gtest.h>

#include "lib/json_document.h"

namespace welm {
namespace {

using nlohmann::json;

// Writes every event down, and refuses at the event it is told to.
struct EventLog : nlohmann::json_sax<json> {
  std::string events;
  size_t refuse_at = static_cast<size_t>(-1);
  size_t count = 0;
  bool note(const std::string& event) {
    events += event + " ";
    return ++count != refuse_at;
  }
  bool null() override { return note("null"); }
  bool boolean(bool value) override { return note(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return note(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return note(std::to_string(value)); }
  bool number_float(number_float_t, const string_t& text) override { return note(text); }
  bool string(string_t& value) override { return note('"' + value + '"'); }
  bool binary(binary_t&) override { return note("binary"); }
  bool start_object(std::size_t) override { return note("{"); }
  bool key(string_t& value) override { return note(value + ":"); }
  bool end_object() override { return note("}"); }
  bool start_array(std::size_t) override { return note("["); }
  bool end_array() override { return note("]"); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

struct Outcome {
  bool whole;
  std::string events;
};

Outcome read_in_pieces(std::string_view text, size_t piece, size_t max_token = 64, size_t refuse_at = 0) {
  EventLog log;
  if (refuse_at) log.refuse_at = refuse_at;
  JsonStream stream(log, max_token);
  for (size_t at = 0; at < text.size(); at += piece) {
    if (!stream.feed(text.substr(at, piece))) break;
  }
  const bool whole = stream.finish();
  return {whole, log.events};
}

TEST(JsonStream, PiecesReadLikeTheWholeText) {
  using namespace std::string_literals;
  const std::string texts[] = {
      R"({"a":[1,-2,3.5e1,"x\"y\\",true,false,null],"b":{}})",
      " \t\r\n[\"\\u00fc\xC3\xA4\"] \n",
      "\"text\"",
      "0",
      "",
      " ",
      "{} {}",
      "{\"a\":1,}",
      "[1] x",
      "\xEF\xBB\xBF{}",  // a byte-order mark
      "{}\0"s,            // a NUL byte behind the value
      "[\"a\0b\"]"s,
      "[\"\xC3\"]",       // broken UTF-8
      "[1e999]",
  };
  for (const std::string& text : texts) {
    const bool readable = parse_json_document(text).has_value();
    const Outcome whole = read_in_pieces(text, text.size() + 1);
    EXPECT_EQ(whole.whole, readable) << text;
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{5}}) {
      const Outcome pieces = read_in_pieces(text, piece);
      EXPECT_EQ(pieces.whole, readable) << text << " piece " << piece;
      if (readable) {
        EXPECT_EQ(pieces.events, whole.events) << text << " piece " << piece;
      }
    }
  }
}

std::string repeated(const std::string& part, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

// The reader holds what stands between the start of one string or number and
// the start of the next; with a limit of 64 bytes:
TEST(JsonStream, NoRunLongerThanItsLimit) {
  const struct {
    const char* label;
    std::string text;
    bool whole;
  } cases[] = {
      {"text of 63 with its quotes and bracket", "[\"" + std::string(60, 'x') + "\"]", true},
      {"text of 65", "[\"" + std::string(62, 'x') + "\"]", false},
      {"an escaped quote does not end a text", "[\"" + std::string(30, 'x') + "\\\"" + std::string(30, 'x') + "\"]",
       false},
      {"number of 63", "[" + std::string(62, '7') + "]", true},
      {"number of 65", "[" + std::string(64, '7') + "]", false},
      {"structure alone", "[" + repeated("{},", 30) + "1]", false},
      {"structure between numbers", "[" + repeated("{},1,", 30) + "1]", true},
      {"white space alone", "[" + std::string(70, ' ') + "1]", false},
      {"many short texts", "[" + repeated("\"" + std::string(60, 'y') + "\",", 1000) + "1]", true},
  };
  for (const auto& c : cases) EXPECT_EQ(read_in_pieces(c.text, 3).whole, c.whole) << c.label;
}

TEST(JsonStream, StopsTakingPiecesOnceTheReadingEnded) {
  EventLog log;
  log.refuse_at = 3;
  JsonStream stream(log, 64);
  EXPECT_TRUE(stream.feed("[1,"));
  EXPECT_FALSE(stream.feed("2,3,4,"));
  EXPECT_FALSE(stream.feed("5]"));
  EXPECT_FALSE(stream.finish());
  EXPECT_EQ(log.events, "[ 1 2 ");

  EventLog broken;
  JsonStream bad(broken, 64);
  EXPECT_FALSE(bad.feed("[1,,"));
  EXPECT_FALSE(bad.finish());

  EventLog unfinished;  // an abandoned reading ends with its owner
  JsonStream open(unfinished, 64);
  EXPECT_TRUE(open.feed("[1,"));
}

}  // namespace
}  // namespace welm
