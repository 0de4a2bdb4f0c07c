#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lib/unicode_text.h"

namespace welm {
namespace {

TEST(UnicodeText, LossyDecodingAndFullLowerCasing) {
  EXPECT_EQ(decode_utf8_lossy("a\xFF" "b\xC3"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(decode_utf8_lossy(std::string("x\0y", 3)), std::string("x\0y", 3));
  EXPECT_EQ(to_lower_unicode("ÄRGER ÜBER ÖL"), "ärger über öl");
  EXPECT_EQ(to_lower_unicode("ΟΔΟΣ"), "οδος");  // final sigma
  EXPECT_EQ(to_lower_unicode("İ"), "i\xCC\x87");  // full mapping: i + combining dot
}

// Lower-cased text goes into JSON answers, so broken bytes must not survive.
TEST(UnicodeText, LowerCasingRepairsBrokenBytes) {
  EXPECT_EQ(to_lower_unicode("A\xFF" "B"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(to_lower_unicode("\xC3" "Ä"), "\xEF\xBF\xBD" "ä");
}

TEST(UnicodeText, TrimsEveryUnicodeWhiteSpaceButNotBrokenBytes) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {" \t\n Bäcker \r", "Bäcker"},
      {"\xC2\xA0" "Café" "\xE3\x80\x80", "Café"},        // no-break, ideographic space
      {"\xE2\x80\xA8" "a b" "\xC2\x85", "a b"},          // line separator, next line
      {"\xE2\x80\x8B" "x" "\xEF\xBB\xBF", "\xE2\x80\x8B" "x" "\xEF\xBB\xBF"},  // zero width: not white space
      {" \xFF ", "\xFF"},
      {" \xC2", "\xC2"},  // cut-off sequence at the end
      {" \t ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(UnicodeText, UpperFirstUsesTheFullMapping) {
  EXPECT_EQ(upper_first("ärztin"), "Ärztin");
  EXPECT_EQ(upper_first("ßtraße"), "SStraße");
  EXPECT_EQ(upper_first("\xFF" "abc"), "\xFF" "abc");
  EXPECT_EQ(upper_first(""), "");
}

TEST(UnicodeText, CodePointsAndCharactersAcrossBrokenSequences) {
  const std::string_view text = "a\xC3\xA4\xFF";  // a, ä, a stray byte
  EXPECT_EQ(code_point_at(text, 0), U'a');
  EXPECT_EQ(code_point_at(text, 1), U'ä');
  EXPECT_EQ(code_point_at(text, 3), U'\uFFFD');
  EXPECT_EQ(code_point_at(text, 4), no_code_point);
  EXPECT_EQ(code_point_before(text, 3), U'ä');
  EXPECT_EQ(code_point_before(text, 0), no_code_point);
  EXPECT_EQ(first_chars("Grüße", 3), "Grü");
  EXPECT_EQ(first_chars("ab", 5), "ab");
}

}  // namespace
}  // namespace welm
