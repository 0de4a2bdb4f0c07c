/*
 * Tests the two roads a stored data file takes to the page. compact_canonical_object hands a text
 * on as it stands when it qualifies; otherwise the file is read into a tree and dumped. The table
 * marks which texts are handed on. For every text that parses to an object, read_document_file
 * must give the tree's values and key order, and exactly the compact text when handed on.
 */
#include "lib/canonical_json.h"

#include <gtest/gtest.h>

#include "lib/json_document.h"
#include "lib/store.h"
#include "lib/temp_folder.h"

namespace welm {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// nested_lists(2) gives "[[]]"; inside the outer object, 127 lists make 128 levels, the deepest a
// handed-on text may have.
std::string nested_lists(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// A document with every kind of value, as the program writes it.
const json own_document = json::parse(R"({
  "leads": {"node/1": {"name": "Bäckerei Müller", "note": "Zeile 1\nsagt \"ja\"\t\u0001/ – 😀", "score": null,
                       "reasons": [], "siteInfo": {}, "mailOk": true, "sent": false, "price": 1200, "care": -7,
                       "km": 0.1, "lat": 1e21, "lon": -2.5, "zero": -0.0, "facts": [[], {}, ["a", 1]]}},
  "settings": {"name": "Pia", "goal": 3},
  "searches": []})");

struct Stored {
  const char* label;
  std::string text;
  bool handed_on;  // taken as it stands, without a tree
};

// Each refused row differs from an accepted one by a single point: unsorted or repeated keys at
// any depth, integer minus zero, a 129th level, a byte-order mark, bad UTF-8 or surrogates, a
// number beyond a double, trailing bytes, or a top value that is no object.
const Stored stored_texts[] = {
    {"the program's own file", stored_file_text(own_document), true},
    {"compact, keys sorted", R"({"a":1,"b":{"c":[1,2],"d":"ä"}})", true},
    {"empty object", "{}", true},
    {"white space around", " \t\r\n{\"b\":1}\n\r\t ", true},
    {"keys in byte order, capitals and umlauts", R"({"Z":1,"a":2,"ä":3})", true},
    {"an escaped key in its place", R"({"a":1,"\u0062":2})", true},
    {"minus zero as a fraction", R"({"a":-0.0})", true},
    {"128 levels", "{\"a\":" + nested_lists(127) + "}", true},
    {"keys unsorted", R"({"b":1,"a":2})", false},
    {"keys unsorted in an object inside a list", R"({"a":[{"y":1,"x":2}]})", false},
    {"an escaped key out of place", R"({"\u0062":1,"a":2})", false},
    {"a key twice", R"({"a":1,"a":2})", false},
    {"integer minus zero", R"({"a":-0})", false},
    {"integer minus zero in a list", R"({"a":[1,-0]})", false},
    {"129 levels", "{\"a\":" + nested_lists(128) + "}", false},
    {"byte-order mark", "\xEF\xBB\xBF{\"b\":1}", false},
    {"cut short", "{\n  \"leads\": {\n    \"x\": {\"name\": \"Bäck", false},
    {"invalid UTF-8 in a text", "{\"a\":\"\xC3\x28\"}", false},
    {"encoded surrogate", "{\"a\":\"\xED\xA0\x80\"}", false},
    {"lone surrogate escape", R"({"a":"\ud800"})", false},
    {"number beyond a double", R"({"a":1e400})", false},
    {"NUL and text after the object", std::string("{\"b\":1}\0 x", 10), false},
    {"two objects", "{}{}", false},
    {"list", "[1,2]", false},
    {"text", "\"leads\"", false},
    {"null", "null", false},
    {"empty", "", false},
};

// Whichever road a text takes, the page receives what a tree built from it
// gives: the same values, the keys in the tree's order.
TEST(CanonicalJson, StoredTextsHandedOnOrReadIntoATree) {
  for (const auto& stored : stored_texts) {
    SCOPED_TRACE(stored.label);
    // Holds the text to send when the stored text can be handed on without a tree.
    const auto compact = compact_canonical_object(stored.text);
    EXPECT_EQ(compact.has_value(), stored.handed_on);

    // A new folder for each row, so no earlier row's file can be read.
    test::TempFolder dir;
    test::write_bytes(dir / "welm.json", stored.text);
    const auto answer = read_document_file(dir / "welm.json");
    const auto tree = read_json_text(stored.text);
    // Texts the tree reader refuses, or that hold no object, must give no answer either.
    if (!tree || !tree->is_object()) {
      EXPECT_FALSE(answer.has_value());
      continue;
    }
    ASSERT_TRUE(answer.has_value());
    // Parsed back into an ordered tree and dumped, the answer must equal the tree's dump, so both
    // values and key order agree.
    EXPECT_EQ(ordered_json::parse(*answer).dump(), tree->dump());
    if (compact) {
      // When a text is handed on, the answer is exactly the compact text, byte for byte.
      EXPECT_EQ(*answer, *compact);
    }
  }
}

TEST(CanonicalJson, WhatThePageReceivesByteForByte) {
  test::TempFolder dir;
  ASSERT_TRUE(store_document(dir.path(), own_document));
  // The program's own stored document reads back as the compact dump of the same document.
  EXPECT_EQ(read_document_file(data_file_path(dir.path())), own_document.dump());
  // Minus zero written as an integer reads as 0 in the tree, and in the page it would be -0.
  test::write_bytes(dir / "welm.json", R"({"a":[-0,"-0,"]})");
  // Only the number is rewritten; the string "-0," keeps its text.
  EXPECT_EQ(read_document_file(dir / "welm.json"), R"({"a":[0,"-0,"]})");
}

}  // namespace
}  // namespace welm
