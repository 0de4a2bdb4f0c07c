#include "lib/json_events.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <streambuf>
#include <string>

namespace welm {
namespace {

using nlohmann::json;
using namespace std::string_literals;

// Writes every event down, floating-point numbers with their exact value.
struct EventLog : nlohmann::json_sax<json> {
  std::string events;
  bool note(const std::string& event) {
    events += event + " ";
    return true;
  }
  bool null() override { return note("null"); }
  bool boolean(bool value) override { return note(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return note("i" + std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return note("u" + std::to_string(value)); }
  bool number_float(number_float_t value, const string_t& text) override {
    char exact[64];
    const auto end = std::to_chars(exact, exact + sizeof exact, value).ptr;
    return note("f" + std::string(exact, end) + (std::signbit(value) ? "(-)" : "") + "<" + text + ">");
  }
  bool string(string_t& value) override { return note('"' + value + '"'); }
  bool binary(binary_t&) override { return note("binary"); }
  bool start_object(std::size_t) override { return note("{"); }
  bool key(string_t& value) override { return note(value + ":"); }
  bool end_object() override { return note("}"); }
  bool start_array(std::size_t) override { return note("["); }
  bool end_array() override { return note("]"); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return note("error");
  }
};

// A text handed over in pieces of a given size, as a transfer does.
class Pieces : public std::streambuf {
 public:
  Pieces(std::string text, size_t piece) : text_(std::move(text)), piece_(piece) {}

 protected:
  int_type underflow() override {
    if (at_ >= text_.size()) return traits_type::eof();
    const size_t size = std::min(piece_, text_.size() - at_);
    setg(text_.data() + at_, text_.data() + at_, text_.data() + at_ + size);
    at_ += size;
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  size_t piece_;
  size_t at_ = 0;
};

struct Reading {
  bool whole;
  std::string events;
};

Reading read_events(const std::string& text, size_t piece, size_t longest_text = SIZE_MAX) {
  EventLog log;
  Pieces pieces(text, piece);
  const bool whole = read_json_events(pieces, log, longest_text);
  return {whole, log.events};
}

// The library's own reader: whether it takes the text as the one JSON value
// it is, and its events. It skips a byte-order mark and stops at a NUL
// byte; such a text counts as no JSON here.
Reading reference(const std::string& text) {
  EventLog log;
  const bool whole = nlohmann::json::sax_parse(text, &log);
  const bool clean = !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string::npos;
  return {whole && clean && log.events.find("error") == std::string::npos, log.events};
}

// The text read in pieces of several sizes gives what the library's reader gives.
void expect_read_like_the_library(const std::string& text, const std::string& label) {
  const Reading expected = reference(text);
  for (const size_t piece : {size_t{1}, size_t{3}, text.size() + 1}) {
    const Reading got = read_events(text, piece);
    EXPECT_EQ(got.whole, expected.whole) << label << " piece " << piece;
    if (expected.whole) {
      EXPECT_TRUE(got.events == expected.events) << label << " piece " << piece << "\n"
                                                  << got.events.substr(0, 300) << "\n"
                                                  << expected.events.substr(0, 300);
    }
  }
}

TEST(JsonEvents, StructureLiteralsAndWhiteSpace) {
  const std::string texts[] = {
      "{}", "[]", "[[]]", "{\"a\":{}}", " \t\r\n[ 1 , { \"a\" : [ ] } ]\r\n", "null", "true", "false", "\"x\"",
      "7", "[true,false,null]", "{\"a\":1,\"a\":2}", "[{},[],{\"\":[{}]}]",
      // not JSON
      "", " ", "[", "]", "{", "}", "[1,]", "{\"a\":1,}", "[,1]", "{,}", "{\"a\"}", "{\"a\":}", "{\"a\" 1}",
      "{1:2}", "{null:1}", "[1 2]", "[1]]", "[1]x", "{} {}", "tru", "nul", "True", "nulll", "[truefalse]", "[-]",
      "\f[]", "[]\v", "\xEF\xBB\xBF[]", "[]\0"s, "[\0]"s, "\x80", "[\xC3\xA4]", "'a'", "/*c*/[]", "[1,/*c*/2]",
  };
  for (const std::string& text : texts) expect_read_like_the_library(text, text);
}

TEST(JsonEvents, TextsEscapesAndUtf8) {
  const std::string texts[] = {
      R"(["a\"b\\c\/d\be\ff\ng\rh\ti"])", R"(["\u0041\u00fc\u20AC\ud83d\ude00"])", R"(["\u0000"])",
      "[\"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBF\"]", R"({"\u00e4":"\u00E4"})",
      // not JSON
      R"(["\ud83d"])", R"(["\ud83dx"])", R"(["\ud83d\n"])", R"(["\ud83d\u0041"])", R"(["\ude00"])",
      R"(["\u12"])", R"(["\u12G4"])", R"(["\x"])", R"(["\'"])", "[\"\\", "[\"abc", "[\"a\tb\"]", "[\"\x1F\"]",
      "[\"\x7F\"]", "[\"\xC0\x80\"]", "[\"\xC1\xBF\"]", "[\"\xE0\x80\x80\"]", "[\"\xE0\x9F\xBF\"]",
      "[\"\xED\xA0\x80\"]", "[\"\xF0\x80\x80\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xF5\x80\x80\x80\"]",
      "[\"\xFF\"]", "[\"\xC3\"]", "[\"\xE2\x82\"]", "[\"\xC3\xC3\"]", "[\"\x80\"]", "[\"\xF0\x9F\x98\"]",
  };
  for (const std::string& text : texts) expect_read_like_the_library(text, text);
}

// The value of every number is the one the library's reader (strtod on all
// its digits) gives, however many digits decide it.
TEST(JsonEvents, NumbersKeepTheirExactValue) {
  // 1 + 2^-53, halfway between 1 and the next double, written out exactly.
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  const std::string zeros(1000, '0');
  const std::string numbers[] = {
      "0", "-0", "1", "-1", "0.0", "-0.0", "0e5", "-0e-5", "1E2", "1e+2", "1e-2", "1.5E-3", "-12.25e1",
      "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
      "00000000000000000001", "99999999999999999999", "123456789012345678901234567890",
      "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-400", "-1e-400",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e400", "-1e400",
      "1e99999999999999999999999", "1e-99999999999999999999", "0e99999999999999999999", "0." + zeros,
      halfway, halfway + zeros + "1", halfway + zeros, "-" + halfway + zeros + "1",
      // an integer part longer than the digits kept, and leading zeros of a fraction
      "9007199254740993" + zeros, "9007199254740993" + zeros + ".1e-1000",
      "0." + zeros + "9007199254740993" + zeros + "1e1016", "0." + zeros + "9007199254740993e1016",
      "0." + zeros + "1e-330", "0." + zeros + "5e708", "1" + zeros + "e-1000", zeros.substr(1) + "1",
      // not numbers
      "01", "1.", ".5", "-", "+1", "1e", "1e+", "--1", "0x10", "1.e5", "Infinity", "NaN", "-a", "1e-", "1.5e+x",
  };
  for (const std::string& number : numbers) {
    expect_read_like_the_library(number, number.substr(0, 80));
    expect_read_like_the_library("[" + number + "," + number + "]", number.substr(0, 80) + " in a list");
  }
}

// A text longer than the bound reaches the handler cut to one byte beyond
// it; a number keeps its value, its text is cut the same way.
TEST(JsonEvents, LongTextsReachTheHandlerCut) {
  const struct {
    std::string text;
    std::string events;
  } cases[] = {
      {R"({"abcde":"12345"})", "{ abcde: \"12345\" } "},
      {R"({"abcdef":"123456"})", "{ abcdef: \"123456\" } "},
      {R"({"abcdefg":"1234567890"})", "{ abcdef: \"123456\" } "},
      {R"(["\u00e4\u00e4\u00e4\u00e4"])", "[ \"\xC3\xA4\xC3\xA4\xC3\xA4\" ] "},
      {R"(["\\\\\\\\\\\\\\\\"])", "[ \"\\\\\\\\\\\\\" ] "},
      {"[1.2345678]", "[ f1.2345678<1.2345> ] "},
      {"[12345678901234567890123]", "[ f1.2345678901234568e+22<123456> ] "},
      {"[123456]", "[ u123456 ] "},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t{1}, size_t{64}}) {
      const Reading got = read_events(c.text, piece, 5);
      EXPECT_TRUE(got.whole) << c.text;
      EXPECT_EQ(got.events, c.events) << c.text;
    }
  }
}

// The reading stops at the first event the handler refuses, and at the
// first fault, which the handler hears of once.
TEST(JsonEvents, StopsWhereTheHandlerOrTheTextSays) {
  struct Refusing : EventLog {
    size_t refuse_at;
    size_t count = 0;
    explicit Refusing(size_t at) : refuse_at(at) {}
    bool start_array(std::size_t size) override { return EventLog::start_array(size) && ++count != refuse_at; }
    bool number_unsigned(number_unsigned_t value) override {
      return EventLog::number_unsigned(value) && ++count != refuse_at;
    }
  };
  for (const size_t refuse_at : {1, 2, 3}) {
    Refusing log(refuse_at);
    Pieces pieces("[1,[2]]", 2);
    EXPECT_FALSE(read_json_events(pieces, log));
    const std::string expected[] = {"[ ", "[ u1 ", "[ u1 [ "};
    EXPECT_EQ(log.events, expected[refuse_at - 1]) << refuse_at;
  }
  EventLog log;
  Pieces pieces("[1,x,2]", 1);
  EXPECT_FALSE(read_json_events(pieces, log));
  EXPECT_EQ(log.events, "[ u1 error ");
}

// Texts made at random from JSON's parts, some of them broken: the reader
// and the library's agree on each.
TEST(JsonEvents, RandomTextsReadLikeTheLibrary) {
  std::mt19937 random(20240611);
  const char* const parts[] = {
      "{", "}", "[", "]", ",", ":", " ", "\n", "\t", "\r", "true", "false", "null", "0", "-", "1", "23", ".",
      "5", "e", "E", "+", "\"", "\"a\"", "\"k\":", "\\", "\\u", "00e9", "d83d", "\\ude00", "\xC3\xA9", "\xC3",
      "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\x01", "x",
  };
  // Mostly well-formed: a value at random, then now and then a part at random put in.
  std::function<std::string(int)> value = [&](int depth) -> std::string {
    switch (random() % (depth > 4 ? 5 : 8)) {
      case 0: return "null";
      case 1: return random() % 2 ? "true" : "false";
      case 2: return std::to_string(static_cast<int64_t>(random()) - (1 << 30)) + (random() % 3 ? "" : ".5e-3");
      case 3: return "\"t\\u00e9\xC3\xA4\\n\"";
      case 4: return "\"\"";
      case 5: {
        std::string list = "[";
        for (unsigned i = 0, n = random() % 4; i < n; ++i) list += (i ? "," : "") + value(depth + 1);
        return list + "]";
      }
      default: {
        std::string object = "{";
        for (unsigned i = 0, n = random() % 4; i < n; ++i) {
          object += (i ? ",\"" : "\"") + std::string(1, static_cast<char>('a' + random() % 3)) + "\" : " +
                    value(depth + 1);
        }
        return object + "}";
      }
    }
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text = value(0);
    for (auto changes = random() % 3; changes > 0; --changes) {
      const size_t at = random() % (text.size() + 1);
      if (random() % 2) {
        text.insert(at, parts[random() % std::size(parts)]);
      } else if (at < text.size()) {
        text.erase(at, 1);
      }
    }
    expect_read_like_the_library(text, text);
  }
}

}  // namespace
}  // namespace welm
