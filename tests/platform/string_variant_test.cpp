#include "platform/string_variant.h"

#include <gtest/gtest.h>

#include <string>

namespace welm {
namespace {

// An answer's reply of megabytes goes to the web view in the buffer it was
// written in, and is let go with the value.
TEST(StringVariant, HoldsTheTextItselfAndReadsAsIt) {
  for (const std::string& text : {std::string(), std::string("{\"ok\":\"B\\u00e4cker\"}"),
                                  "{\"ok\":\"" + std::string(1 << 20, 'a') + "\"}"}) {
    SCOPED_TRACE(text.substr(0, 20));
    std::string owned = text;
    const char* bytes = owned.c_str();
    GVariant* value = g_variant_ref_sink(string_variant(std::move(owned)));
    gsize length = 0;
    const gchar* read = g_variant_get_string(value, &length);
    EXPECT_EQ(std::string(read, length), text);
    // A short text is kept inside its string, which moves with it.
    if (text.size() > 15) {
      EXPECT_EQ(read, bytes) << "a copy, not the text's own buffer";
    }
    EXPECT_TRUE(g_variant_is_of_type(value, G_VARIANT_TYPE_STRING));
    g_variant_unref(value);
  }
}

}  // namespace
}  // namespace welm
