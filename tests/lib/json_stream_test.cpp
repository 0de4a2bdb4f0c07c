/*
 * Tests that JsonStream, fed a text in pieces through feed() and closed with finish(), hands a SAX
 * handler the same events that nlohmann's sax_parse gives for the whole text. It also checks that
 * the stream agrees with parse_json_document on which texts are readable. An EventLog records each
 * event as a word and can refuse at a chosen count, which the stream must honour by stopping.
 * read_in_pieces drives the feed-then-finish order used by most tests; the rest cover runs longer
 * than any piece, a missing reader thread, and feeds after the reading has ended.
 */
#include "lib/json_stream.h"

#include <gtest/gtest.h>

#include "lib/json_document.h"
#include "support/no_reader_thread.h"

namespace welm {
namespace {

using nlohmann::json;

// Writes every event down, and refuses at the event it is told to.
struct EventLog : nlohmann::json_sax<json> {
  std::string events;
  // Refuses nothing by default, since count would have to reach SIZE_MAX first.
  size_t refuse_at = static_cast<size_t>(-1);
  size_t count = 0;
  bool note(const std::string& event) {
    events += event + " ";
    // count is raised before the comparison, so refuse_at = 3 lets two events pass and refuses the
    // third; the refused event is still written down.
    return ++count != refuse_at;
  }
  bool null() override { return note("null"); }
  bool boolean(bool value) override { return note(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return note(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return note(std::to_string(value)); }
  // Floats are logged by their source text rather than their value, so comparing events also
  // compares the digits as read.
  bool number_float(number_float_t, const string_t& text) override { return note(text); }
  bool string(string_t& value) override { return note('"' + value + '"'); }
  bool binary(binary_t&) override { return note("binary"); }
  bool start_object(std::size_t) override { return note("{"); }
  bool key(string_t& value) override { return note(value + ":"); }
  bool end_object() override { return note("}"); }
  bool start_array(std::size_t) override { return note("["); }
  bool end_array() override { return note("]"); }
  // Faults are not written down; whether a reading failed shows only in the result of feed or
  // finish.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

struct Outcome {
  bool whole;
  std::string events;
};

Outcome read_in_pieces(std::string_view text, size_t piece, size_t refuse_at = 0) {
  EventLog log;
  // 0 means no refusal; any other count replaces the default.
  if (refuse_at) log.refuse_at = refuse_at;
  JsonStream stream(log);
  for (size_t at = 0; at < text.size(); at += piece) {
    // Feeding stops once feed reports false, as after a refusal or a fault; finish is still called
    // and gives the verdict on the whole text.
    if (!stream.feed(text.substr(at, piece))) break;
  }
  const bool whole = stream.finish();
  return {whole, log.events};
}

// The events of the text read whole, straight from its characters.
std::string events_of(const std::string& text) {
  EventLog log;
  nlohmann::json::sax_parse(text, &log);
  return log.events;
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
      // white space between the values, and inside texts
      "\r\n\t [ 1 ,\n\n\t2 ,  \"a    b\"  ,\"  \"  ]\t\r\n",
      "{ \"k  l\" :  \"\\\"  \\\\  \" ,  \"m\":{  } }",
      "[1  2]",
      "[tr  ue]",
      "[\"a\n\"]",  // a raw line break inside a text
  };
  for (const std::string& text : texts) {
    // parse_json_document decides readability, for example of the byte-order mark and NUL cases;
    // events are compared only for readable texts.
    const bool readable = parse_json_document(text).has_value();
    // A piece one byte longer than the text feeds it in a single call.
    const Outcome whole = read_in_pieces(text, text.size() + 1);
    EXPECT_EQ(whole.whole, readable) << text;
    if (readable) {
      EXPECT_EQ(whole.events, events_of(text)) << text;
    }
    // Pieces of 1, 2 and 5 bytes split escapes, UTF-8 sequences and white space across feed calls,
    // and must still give the single-call events.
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

// However long a text, a number, a run of structure or of white space, the
// text reads as it does whole.
TEST(JsonStream, RunsOfAnyLengthAreRead) {
  const size_t run = 70'000;  // longer than the pieces, and than a read buffer
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"a long text", "[\"" + std::string(run, 'x') + "\"]"},
      {"an escaped quote does not end a text",
       "[\"" + std::string(run, 'x') + "\\\"" + std::string(run, 'x') + "\"]"},
      {"blanks inside a text", "[\"a" + std::string(run, ' ') + "b\"]"},
      {"a long number", "[0." + std::string(run, '7') + "]"},
      {"structure alone", "[" + repeated("{},", run / 3) + "1]"},
      {"structure between numbers", "[" + repeated("{},1,", run / 5) + "1]"},
      {"white space alone", "[" + std::string(run, ' ') + "1]"},
      {"white space of every kind", std::string(run, '\n') + "[1," + repeated(" \t\r\n", run / 4) + "2]"},
      {"many short texts", "[" + repeated("\"" + std::string(60, 'y') + "\",", 1000) + "1]"},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t{61}, size_t{4096}}) {
      const Outcome read = read_in_pieces(c.text, piece);
      EXPECT_TRUE(read.whole) << c.label << " piece " << piece;
      // Compared with == so that a failure does not print both 70,000-character event strings.
      EXPECT_TRUE(read.events == events_of(c.text)) << c.label << " piece " << piece;
    }
  }
}

// Without a thread to read with, nothing is read, and the stream says why.
TEST(JsonStream, NoThreadToReadWith) {
  {
    const test::NoReaderThread no_thread;
    EventLog log;
    JsonStream stream(log);
    EXPECT_FALSE(stream.feed("[1,2]"));
    EXPECT_FALSE(stream.feed("[1,2]"));
    EXPECT_FALSE(stream.finish());
    EXPECT_TRUE(stream.without_reader());
    EXPECT_EQ(log.events, "");
  }
  // With a thread, without_reader stays false even for broken text or a byte-order mark, so it
  // singles out the missing thread from ordinary failures.
  for (const char* text : {"[1,2]", "[1,,", "\xEF\xBB\xBF[]"}) {
    EventLog log;
    JsonStream stream(log);
    stream.feed(text);
    stream.finish();
    EXPECT_FALSE(stream.without_reader()) << text;
  }
}

TEST(JsonStream, StopsTakingPiecesOnceTheReadingEnded) {
  EventLog log;
  log.refuse_at = 3;
  JsonStream stream(log);
  EXPECT_TRUE(stream.feed("[1,"));
  // This piece holds the refused third event, so feed turns false; later feeds and finish stay
  // false and add no events.
  EXPECT_FALSE(stream.feed("2,3,4,"));
  EXPECT_FALSE(stream.feed("5]"));
  EXPECT_FALSE(stream.finish());
  EXPECT_EQ(log.events, "[ 1 2 ");

  EventLog broken;
  JsonStream bad(broken);
  // A fault inside the first piece already makes that feed return false.
  EXPECT_FALSE(bad.feed("[1,,"));
  EXPECT_FALSE(bad.finish());

  EventLog unfinished;  // an abandoned reading ends with its owner
  JsonStream open(unfinished);
  EXPECT_TRUE(open.feed("[1,"));
}

}  // namespace
}  // namespace welm
