#include "platform/page_function_arguments.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace welm {
namespace {

// The small entries beside the text: a number, a name, or both.
struct Others {
  std::vector<std::pair<std::string, double>> numbers;
  std::vector<std::pair<std::string, std::string>> names;
};

// The same dictionary as GLib writes it, entries in the same order.
GVariant* as_glib_writes_it(const std::string& key, const std::string& text, const Others& others) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", key.c_str(), g_variant_new_string(text.c_str()));
  for (const auto& [name, value] : others.numbers) {
    g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_double(value));
  }
  for (const auto& [name, value] : others.names) {
    g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(value.c_str()));
  }
  return g_variant_ref_sink(g_variant_builder_end(&builder));
}

GVariant* framed(const std::string& key, std::string text, const Others& others) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  for (const auto& [name, value] : others.numbers) g_variant_dict_insert(&dict, name.c_str(), "d", value);
  for (const auto& [name, value] : others.names) g_variant_dict_insert(&dict, name.c_str(), "s", value.c_str());
  return g_variant_ref_sink(arguments_around(key, std::move(text), dict));
}

// The serialised bytes of a dictionary that GLib would have written, and
// lookups that read the same values back.
TEST(PageFunctionArguments, WrittenAsGlibWritesThem) {
  const Others with_number{{{"number", 17}}, {}};
  const Others with_name{{}, {{"name", "audit"}}};
  const struct {
    const char* label;
    std::string key;
    size_t size;
    Others others;
  } cases[] = {
      {"an empty text", "answer", 0, with_number},
      {"a short text", "answer", 40, with_number},
      // Each offset grows a byte wider where the container passes 255, 65,535 and so on.
      {"an entry of 255 bytes", "answer", 243, with_number},
      {"an entry of 256 bytes", "answer", 244, with_number},
      {"a dictionary of 253 bytes", "answer", 220, with_number},
      {"a dictionary past 255 bytes", "answer", 221, with_number},
      {"an entry of 65,535 bytes", "answer", 65522, with_number},
      {"an entry past 65,535 bytes", "answer", 65523, with_number},
      {"a text of megabytes", "answer", 3u << 20, with_number},
      {"a key that fills eight bytes", "payload", 300, with_name},
      {"a key beyond eight bytes", "the_answer", 300, with_name},
      {"nothing beside the text", "answer", 70000, {}},
      {"two entries beside it", "payload", 1000, {{{"number", 2.5}}, {{"name", "updater-progress-3"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string text(c.size, 'x');
    for (size_t i = 0; i < c.size; i += 7) text[i] = static_cast<char>('a' + i % 26);
    GVariant* expected = as_glib_writes_it(c.key, text, c.others);
    GVariant* got = framed(c.key, text, c.others);
    EXPECT_TRUE(g_variant_is_normal_form(got));
    ASSERT_EQ(g_variant_get_size(got), g_variant_get_size(expected));
    EXPECT_EQ(std::memcmp(g_variant_get_data(got), g_variant_get_data(expected), g_variant_get_size(got)), 0);
    const gchar* read = nullptr;
    ASSERT_TRUE(g_variant_lookup(got, c.key.c_str(), "&s", &read));
    EXPECT_EQ(read, text);
    for (const auto& [name, value] : c.others.numbers) {
      double number = 0;
      EXPECT_TRUE(g_variant_lookup(got, name.c_str(), "d", &number));
      EXPECT_EQ(number, value);
    }
    for (const auto& [name, value] : c.others.names) {
      const gchar* other = nullptr;
      EXPECT_TRUE(g_variant_lookup(got, name.c_str(), "&s", &other));
      EXPECT_EQ(other, value);
    }
    g_variant_unref(expected);
    g_variant_unref(got);
  }
}

// A text with room behind its end becomes the dictionary's own storage.
TEST(PageFunctionArguments, ALargeTextIsFramedWhereItLies) {
  std::string text(2u << 20, 'a');
  text.reserve(text.size() + argument_framing_room);
  const char* storage = text.data();
  GVariant* got = framed("answer", std::move(text), {{{"number", 1}}, {}});
  EXPECT_EQ(g_variant_get_data(got), static_cast<gconstpointer>(storage));
  g_variant_unref(got);
}

// A page function's arguments as the window passes them, each under its
// place's name; the largest text becomes the dictionary's storage when it
// has the room, so an answer of megabytes is not copied into the value.
TEST(PageFunctionArguments, NamedByPlaceTheLargestTextFramedWhereItLies) {
  const std::string large_text(1u << 20, 'a');
  constexpr size_t none = 99;
  const struct {
    const char* label;
    std::vector<PageArgument> others;
    size_t large_at;  // where the large text stands among them
  } cases[] = {
      {"an answer by number", {17.0}, 1},
      {"an event", {std::string("audit")}, 1},
      {"the large text first", {std::string("audit"), 2.5}, 0},
      {"short texts and numbers alone", {1.0, std::string("b"), std::string("ab")}, none},
      {"nothing", {}, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<PageArgument> expected = c.others;
    if (c.large_at != none) expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.large_at), large_text);
    std::vector<PageArgument> arguments = expected;
    const void* storage = nullptr;
    if (c.large_at != none) {
      std::string large = large_text;
      large.reserve(large.size() + argument_framing_room);
      storage = large.data();
      arguments[c.large_at] = std::move(large);
    }
    GVariant* got = g_variant_ref_sink(page_function_arguments(std::move(arguments)));
    EXPECT_TRUE(g_variant_is_of_type(got, G_VARIANT_TYPE_VARDICT));
    EXPECT_EQ(g_variant_n_children(got), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const std::string key = "a" + std::to_string(i);
      if (const auto* number = std::get_if<double>(&expected[i])) {
        double read = 0;
        EXPECT_TRUE(g_variant_lookup(got, key.c_str(), "d", &read)) << key;
        EXPECT_EQ(read, *number) << key;
      } else {
        const gchar* read = nullptr;
        ASSERT_TRUE(g_variant_lookup(got, key.c_str(), "&s", &read)) << key;
        EXPECT_EQ(read, std::get<std::string>(expected[i])) << key;
      }
    }
    if (storage) {
      EXPECT_EQ(g_variant_get_data(got), storage) << "the text copied";
    }
    g_variant_unref(got);
  }
}

// Texts GLib must check: beyond ASCII they are read as they are; a zero byte
// inside is no string of GLib's and reads as an empty one, never past its end.
TEST(PageFunctionArguments, TextsThatAreNotPlainAscii) {
  const std::string umlauts = "{\"ok\":\"B\xC3\xA4" "cker\"}";
  GVariant* got = framed("answer", umlauts, {{{"number", 3}}, {}});
  const gchar* read = nullptr;
  ASSERT_TRUE(g_variant_lookup(got, "answer", "&s", &read));
  EXPECT_EQ(read, umlauts);
  g_variant_unref(got);

  got = framed("answer", std::string("ab\0cd", 5), {{{"number", 3}}, {}});
  EXPECT_FALSE(g_variant_is_normal_form(got));
  ASSERT_TRUE(g_variant_lookup(got, "answer", "&s", &read));
  EXPECT_STREQ(read, "");
  g_variant_unref(got);
}

}  // namespace
}  // namespace welm
