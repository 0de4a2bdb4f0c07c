/*
 * Tests MapAnswerReader, which JsonStream drives piece by piece over a map-data answer and which
 * hands each element of the top-level "elements" list to an ElementSink. The main check turns the
 * streamed elements into records and compares them with the records from parsing the whole answer,
 * for pieces of many sizes. Other tests check what the reader keeps of an element, its bounds on
 * nesting depth and element size (too_much), its flag for a stopped query's remark (cut_short),
 * and how it restarts the sink for each elements list and stops once the sink refuses.
 */
#include "osm/map_answer_reader.h"

#include <gtest/gtest.h>

#include "lib/json_stream.h"
#include "osm/business_records.h"

namespace welm {
namespace {

using nlohmann::json;

// The records as the page sees them, one line each.
std::string records_of(const std::vector<json>& elements) {
  // One DedupeSet for the whole list, so duplicates drop out as they would in a search and both
  // sides of a comparison go through the same conversion.
  DedupeSet seen;
  std::string lines;
  for (const json& element : elements) {
    // The same fixed centre on both sides keeps km equal between streamed and whole reading.
    if (const auto business = business_from_element(element, seen, 52.0, 8.5)) {
      lines += business_json(*business).dump() + "\n";
    }
  }
  return lines;
}

// The records of the answer parsed whole, the way elements were read before streaming.
std::string records_parsed_whole(const std::string& answer) {
  // json::parse throws on invalid text, so only answers that are valid JSON are passed here. The
  // tests with repeated members rely on this whole parse keeping the last value of a key.
  const json parsed = json::parse(answer);
  std::vector<json> elements;
  // Only an object with an array under "elements" yields elements. A top-level array, a nested
  // elements list or a plain text yields none, which the streamed side must match.
  if (const auto list = parsed.find("elements"); parsed.is_object() && list != parsed.end() && list->is_array()) {
    elements.assign(list->begin(), list->end());
  }
  return records_of(elements);
}

// Records what the reader hands over. restart() discards what was taken so far, so only the last
// elements list survives.
struct Collected final : ElementSink {
  std::vector<json> elements;
  int restarts = 0;
  // size_t(-1) is the largest size, so by default no element is refused.
  size_t refuse_after = static_cast<size_t>(-1);
  void restart() override {
    ++restarts;
    elements.clear();
  }
  // The element is stored before the check, so a refused element is still counted; take() returns
  // false once more than refuse_after are held.
  bool take(const json& element) override {
    elements.push_back(element);
    return elements.size() <= refuse_after;
  }
};

// What one streamed reading ended with, as read back from the stream and the reader.
struct Streamed {
  bool whole = false;
  bool cut_short = false;
  bool too_much = false;
  Collected sink;
};

// Fed in pieces of `piece` bytes, as a transfer hands them over.
Streamed stream_answer(const std::string& answer, size_t piece = 7, size_t refuse_after = static_cast<size_t>(-1)) {
  // The bound is copied into the sink before the reader is given it.
  Streamed out;
  out.sink.refuse_after = refuse_after;
  MapAnswerReader reader(out.sink);
  // longest_text is JsonStream's bound on a single text; according to a later test, longer texts
  // reach the reader cut.
  JsonStream stream(reader, MapAnswerReader::longest_text);
  // The loop stops at the first false from feed, so finish() then reports the outcome of a reading
  // that was refused or broken.
  for (size_t at = 0; at < answer.size(); at += piece) {
    if (!stream.feed(std::string_view(answer).substr(at, piece))) break;
  }
  // finish() returns true only when the whole answer was read.
  out.whole = stream.finish();
  out.cut_short = reader.cut_short();
  out.too_much = reader.too_much();
  return out;
}

// The answers cover full tags, a way's centre, members in any order, repeated members, members of
// the wrong kind, ids of every JSON kind, repeated "elements" lists and elements outside their
// place.
TEST(MapAnswerReader, KeepsWhatTheRecordsRead) {
  const char* answers[] = {
      R"({"version":0.6,"elements":[{"type":"node","id":1,"lat":52.1,"lon":8.4,"tags":{"name":"A","craft":"painter",
          "addr:street":"Hauptstraße","addr:housenumber":"5","addr:postcode":"33602","addr:city":"Bielefeld",
          "website":"https://a.example/","phone":"0521 1","email":"a@b.de","opening_hours":"Mo-Fr","cuisine":"pizza",
          "delivery":"yes","wheelchair":"limited","description":"x;y","note":"not read","level":3}}]})",
      // way with its centre, integer coordinates, members in any order, nested members left out
      R"({"elements":[{"tags":{"name":" B ","shop":"bakery"},"center":{"lon":8,"lat":52,"x":[1]},"id":7,
          "type":"way","nodes":[1,2,[3,{"a":4}]],"bounds":{"minlat":1}}]})",
      // the last of two members of one name counts
      R"({"elements":[{"type":"node","id":1,"lat":"x","lat":52.2,"lon":8.5,"tags":{"name":"C","name":"D"}},
          {"type":"node","id":2,"lat":52.2,"lat":"x","lon":8.5,"tags":{"name":"E"}},
          {"type":"node","id":3,"lat":52.2,"lon":8.5,"tags":{"name":"F"},"tags":{"name":"G","brand":"H"}},
          {"type":"node","id":4,"lat":52.2,"lon":8.5,"tags":{"name":"I","name":5}},
          {"type":5,"type":"node","id":5,"id":[6],"lat":52.2,"lon":8.5,"tags":{"name":"J"}},
          {"type":"node","type":[1],"id":6,"lat":52.2,"lon":8.5,"tags":{"name":"K"}}]})",
      // a coordinate, centre or tag that is there but of another kind
      R"({"elements":[{"type":"node","id":1,"lat":[52],"lon":8.5,"tags":{"name":"A"}},
          {"type":"way","id":2,"center":[52,8],"tags":{"name":"B"}},
          {"type":"way","id":3,"center":{"lat":52,"lon":8},"center":5,"tags":{"name":"C"}},
          {"type":"way","id":4,"center":{"lat":{"v":52},"lon":8},"tags":{"name":"D"}},
          {"type":"way","id":5,"lat":null,"center":{"lat":52,"lon":8},"tags":{"name":"E"}},
          {"type":"node","id":6,"lat":52,"lon":8,"tags":["name","F"]},
          {"type":"node","id":7,"lat":52,"lon":8,"tags":{"name":{"de":"G"}}},
          {"type":"node","id":8,"lat":52,"lon":8,"tags":{"name":"H","website":["https://h.example/"]}},
          {"type":"node","id":9,"lat":52,"lon":8},
          {"type":"node","lat":52,"lon":8,"tags":{"name":"J"}}, 5, "x", [1], null]})",
      // ids of every kind are written back as compact JSON
      R"({"elements":[{"type":"node","id":-1.5e3,"lat":52,"lon":8,"tags":{"name":"A"}},
          {"type":"node","id":{"b":[1,{"c":null}],"a":"ü\"\\"},"lat":52,"lon":8,"tags":{"name":"B"}},
          {"type":"node","id":[[],{},true,18446744073709551615,-9223372036854775808,0.1],"lat":52,"lon":8,
           "tags":{"name":"C"}},
          {"type":"node","id":"n1","lat":52,"lon":8,"tags":{"name":"D"}}]})",
      // the last "elements" counts
      R"({"elements":[{"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A"}}],"elements":
          [{"type":"node","id":2,"lat":52,"lon":8,"tags":{"name":"B"}}]})",
      R"({"elements":[{"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A"}}],"elements":{"a":[]}})",
      R"({"elements":[{"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A"}}],"elements":null})",
      // elements only at their place
      R"([{"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A"}}])",
      R"({"data":{"elements":[{"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A"}}]}})",
      R"("elements")",
  };
  for (const char* answer : answers) {
    // Pieces of 1 byte split every token at every point, 7 bytes split at changing offsets, and 1
    // MiB hands over each answer at once.
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
      const Streamed streamed = stream_answer(answer, piece);
      EXPECT_TRUE(streamed.whole) << answer;
      // The records must match the whole parse exactly, dedupe and last-value-wins included.
      EXPECT_EQ(records_of(streamed.sink.elements), records_parsed_whole(answer)) << answer << " piece " << piece;
    }
  }
}

// However long a run of blanks, a text or a number, the answer reads as it
// does parsed whole; blanks inside a text stay as they are.
TEST(MapAnswerReader, LongRunsReadLikeTheWholeAnswer) {
  // Two MiB plus three bytes, so each run spans many pieces of either size and ends off a piece
  // boundary.
  const size_t run = (2u << 20) + 3;  // beyond any single piece of a transfer
  auto node = [](int id, const std::string& name) {
    return R"({"type":"node","id":)" + std::to_string(id) + R"(,"lat":52,"lon":8,"tags":{"name":")" + name + "\"}}";
  };
  const std::string blanks(run, ' ');
  // In the escape case, run / 2 * 2 makes the backslash count even, so the backslashes pair into
  // escapes and the closing quote still ends the text.
  const struct {
    const char* label;
    std::string answer;
  } cases[] = {
      {"blanks between two elements", R"({"elements":[)" + node(1, "A") + "," + blanks + node(2, "B") + "]}"},
      {"line breaks and tabs around the answer",
       std::string(run, '\n') + R"({"elements":[)" + node(1, "A") + "]}" + std::string(run, '\t')},
      {"blanks inside a name", R"({"elements":[)" + node(1, "A" + blanks + "B") + "]}"},
      {"a long name", R"({"elements":[)" + node(1, std::string(run, 'n')) + "]}"},
      {"a long remark", R"({"remark":")" + std::string(run, 'r') + R"(","elements":[)" + node(1, "A") + "]}"},
      {"a long text of escapes in a member nobody reads",
       R"({"note":")" + std::string(run / 2 * 2, '\\') + R"(","elements":[)" + node(1, "A") + "]}"},
      {"a long number", R"({"elements":[)" + node(1, "A") + "],\"x\":0." + std::string(run, '0') + "1}"},
  };
  for (const auto& c : cases) {
    // 4 KiB and 64 KiB pieces, both far shorter than each run.
    for (const size_t piece : {size_t{4096}, size_t{1} << 16}) {
      const Streamed streamed = stream_answer(c.answer, piece);
      EXPECT_TRUE(streamed.whole) << c.label << " piece " << piece;
      // None of these runs, a name among them, is expected to count as too much to keep.
      EXPECT_FALSE(streamed.too_much) << c.label;
      // EXPECT_TRUE on == is used instead of EXPECT_EQ, so a failure prints only the label and not
      // megabytes of records.
      EXPECT_TRUE(records_of(streamed.sink.elements) == records_parsed_whole(c.answer)) << c.label << " piece " << piece;
    }
  }
}

TEST(MapAnswerReader, KeepsOnlyTextTagsAndKnownMembers) {
  // The element carries members the records never read (nodes, user), tags that are not text, and
  // an extra member in its centre.
  const Streamed streamed = stream_answer(
      R"({"elements":[{"type":"node","id":1,"lat":52,"lon":8,"nodes":[1,2],"user":"u",
          "tags":{"name":"A","level":3,"x":{"y":"z"}},"center":{"lat":1,"lon":2,"h":3}}]})");
  ASSERT_EQ(streamed.sink.elements.size(), 1u);
  // The expected dump keeps type, id, both coordinates, the centre's lat and lon, and only textual
  // tags. Its keys come out sorted because nlohmann::json's default object is ordered by key.
  EXPECT_EQ(streamed.sink.elements[0].dump(),
            R"({"center":{"lat":1,"lon":2},"id":1,"lat":52,"lon":8,"tags":{"name":"A"},"type":"node"})");
}

// cut_short is expected only when the last top-level "remark" is text starting with "runtime
// error". A later "fine" remark replaces such a remark, and a remark that is an array or that sits
// inside an element does not count.
TEST(MapAnswerReader, RemarkOfAStoppedQuery) {
  const struct {
    const char* answer;
    bool cut_short;
  } cases[] = {
      {R"({"elements":[],"remark":"runtime error: Query timed out"})", true},
      {R"({"remark":"runtime error: out of memory","elements":[]})", true},
      {R"({"remark":"runtime error: x","remark":"fine","elements":[]})", false},
      {R"({"remark":"Note: slow","elements":[]})", false},
      {R"({"remark":["runtime error"],"elements":[]})", false},
      {R"({"elements":[{"remark":"runtime error"}]})", false},
  };
  for (const auto& c : cases) {
    const Streamed streamed = stream_answer(c.answer);
    EXPECT_TRUE(streamed.whole) << c.answer;
    EXPECT_EQ(streamed.cut_short, c.cut_short) << c.answer;
  }
}

// depth lists nested inside one another, for example nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(MapAnswerReader, RefusesWhatCannotBeKept) {
  const std::string element_head = R"({"elements":[{"type":"node","id":1,"lat":52,"lon":8,)";
  std::string many_tags = element_head + R"("tags":{)";
  // Tags are added until the text reaches a quarter of max_element_bytes, and the test still
  // expects too_much for it.
  for (int i = 0; many_tags.size() < MapAnswerReader::max_element_bytes / 4; ++i) {
    many_tags += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"v\"";
  }
  many_tags += "}}]}";
  // An id list grows to a sixteenth of the bound and is still expected to be too much.
  std::string long_id = element_head + R"("tags":{},"id":[0)";
  while (long_id.size() < MapAnswerReader::max_element_bytes / 16) long_id += ",0";
  long_id += "]}]}";
  // A single name as long as the whole bound.
  const std::string long_name =
      element_head + R"("tags":{"name":")" + std::string(MapAnswerReader::max_element_bytes, 'n') + "\"}}]}";
  // Too deep is unreadable; an element beyond what is kept of one is more than can be kept.
  const struct {
    const char* label;
    std::string answer;
    bool whole;
    bool too_much;
  } cases[] = {
      {"nested as deep as allowed", element_head + R"("id":)" + nested(125) + R"(,"tags":{}}]})", true, false},
      {"nested one deeper", element_head + R"("id":)" + nested(126) + R"(,"tags":{}}]})", false, false},
      {"an id nested 50,000 deep", element_head + R"("id":)" + nested(50000) + R"(,"tags":{}}]})", false, false},
      {"deep where nothing is kept", R"({"generator":)" + nested(200) + R"(,"elements":[]})", false, false},
      {"one element with too many tags", many_tags, false, true},
      {"one element with an id of too many parts", long_id, false, true},
      {"one element with a name longer than an element may be", long_name, false, true},
  };
  for (const auto& c : cases) {
    // 4 KiB pieces, so the deep and long inputs arrive over many feeds.
    const Streamed streamed = stream_answer(c.answer, 4096);
    EXPECT_EQ(streamed.whole, c.whole) << c.label;
    EXPECT_EQ(streamed.too_much, c.too_much) << c.label;
  }
}

std::string repeated(const std::string& part, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += part;
  return text;
}

// A member given again replaces the one before it, and only what is kept
// counts against an element's bound: an element whose members come again
// and again is read however often they come. (Counted each time they came,
// these took several times the bound.)
TEST(MapAnswerReader, MembersGivenAgainCountOnce) {
  // The repeats alone reach half the bound. This is read only because a repeated member replaces
  // the one before it rather than adding to the element's size.
  const size_t beyond = MapAnswerReader::max_element_bytes / 2;
  const std::string head = R"({"elements":[{"type":"node","id":1,"lat":52,"lon":8,)";
  const struct {
    const char* label;
    std::string answer;
  } cases[] = {
      {"a tag", head + R"("tags":{)" + repeated(R"("name":"A",)", beyond) + R"("shop":"bakery"}}]})"},
      {"a tag as a text and as a number",
       head + R"("tags":{)" + repeated(R"("name":"A","name":1,)", beyond) + R"("shop":"bakery"}}]})"},
      {"the tags", head + repeated(R"("tags":{"name":"A","shop":"bakery"},)", beyond) + R"("tags":{"name":"B"}}]})"},
      {"an id of many parts",
       head + R"("tags":{"name":"A"},)" + repeated(R"("id":[1,[2,{"a":"b","a":[]}]],)", beyond) + R"("id":7}]})"},
      {"a coordinate",
       head + R"("tags":{"name":"A"},)" + repeated(R"("lat":52.5,"lat":[],)", beyond) + R"("lat":53}]})"},
      {"the type",
       head + R"("tags":{"name":"A"},)" + repeated(R"("type":"way","type":{},)", beyond) + R"("type":"node"}]})"},
      {"the centre", R"({"elements":[{"type":"way","id":1,"tags":{"name":"A"},)" +
                         repeated(R"("center":{"lat":52,"lon":8,"lat":1},)", beyond) +
                         R"("center":{"lat":51,"lon":7}}]})"},
  };
  for (const auto& c : cases) {
    // 64 KiB pieces, so the repeats are spread over several feeds.
    const Streamed streamed = stream_answer(c.answer, 1 << 16);
    EXPECT_TRUE(streamed.whole) << c.label;
    EXPECT_FALSE(streamed.too_much) << c.label;
    // The last value of each repeated member decides, as in the whole parse: for example, the
    // final "id":7 and the final centre.
    EXPECT_EQ(records_of(streamed.sink.elements), records_parsed_whole(c.answer)) << c.label;
  }
}

// Texts no element can keep reach the reader cut (JsonStream), and are
// still what they were to it: too long where they would be kept, of no
// account elsewhere, and the remark of a stopped query by their beginning.
TEST(MapAnswerReader, TextsLongerThanAnElementMayBe) {
  // 100 bytes past the bound, so the text cannot be kept in any element.
  const std::string long_text(MapAnswerReader::max_element_bytes + 100, 'x');
  const std::string business = R"({"type":"node","id":1,"lat":52,"lon":8,"tags":{"name":"A"}})";
  const struct {
    const char* label;
    std::string answer;
    bool too_much;
    bool cut_short;
  } cases[] = {
      {"a tag's key", R"({"elements":[{"tags":{")" + long_text + R"(":"v"}}]})", true, false},
      {"a key in an id", R"({"elements":[{"tags":{},"id":{")" + long_text + R"(":1}}]})", true, false},
      {"the type", R"({"elements":[{"tags":{},"type":")" + long_text + R"("}]})", true, false},
      {"a tag's key whose value is not kept",
       R"({"elements":[)" + business + R"(,{"tags":{")" + long_text + R"(":5}}]})", false, false},
      {"an element's key", R"({"elements":[{")" + long_text + R"(":"v","tags":{}},)" + business + "]}", false, false},
      {"a key of the answer", R"({")" + long_text + R"(":[{"a":"b"}],"elements":[)" + business + "]}", false, false},
      {"the remark of a stopped query", R"({"remark":"runtime error: )" + long_text + R"(","elements":[]})", false,
       true},
  };
  for (const auto& c : cases) {
    const Streamed streamed = stream_answer(c.answer, 1 << 16);
    // whole is expected exactly when too_much is not: a cut text that is of no account still lets
    // the reading finish.
    EXPECT_EQ(streamed.whole, !c.too_much) << c.label;
    EXPECT_EQ(streamed.too_much, c.too_much) << c.label;
    EXPECT_EQ(streamed.cut_short, c.cut_short) << c.label;
    if (!c.too_much) {
      // Records are compared only when the reading was whole, since a refused reading stops
      // partway through the elements.
      EXPECT_EQ(records_of(streamed.sink.elements), records_parsed_whole(c.answer)) << c.label;
    }
  }
}

TEST(MapAnswerReader, RestartsForEachListAndStopsWhenTheSinkIsFull) {
  const std::string answer =
      R"({"elements":[{"tags":{}},{"tags":{}}],"elements":[{"tags":{}},{"tags":{}},{"tags":{}}]})";
  // Two elements lists, so the sink is restarted twice and ends holding only the second list's
  // three elements.
  const Streamed all = stream_answer(answer);
  EXPECT_TRUE(all.whole);
  EXPECT_EQ(all.sink.restarts, 2);
  EXPECT_EQ(all.sink.elements.size(), 3u);
  EXPECT_FALSE(all.too_much);

  // refuse_after 1 makes the second take() return false. The reader then stops, and feed and
  // finish report the reading as not whole.
  const Streamed refused = stream_answer(answer, 7, 1);
  EXPECT_FALSE(refused.whole);
  EXPECT_TRUE(refused.too_much);
  EXPECT_EQ(refused.sink.elements.size(), 2u);  // the second one was refused, nothing after it read
}

}  // namespace
}  // namespace welm
