#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "site/charset_decoding.h"

namespace welm::site {
namespace {

TEST(CharsetDecoding, CharsetParameterOfContentType) {
  EXPECT_EQ(charset_of("text/html; charset=ISO-8859-1"), "ISO-8859-1");
  EXPECT_EQ(charset_of("text/html;CHARSET=\"utf-8\" ; x=y"), "utf-8");
  EXPECT_EQ(charset_of("text/html; format=flowed; charset = latin1"), "latin1");
  EXPECT_EQ(charset_of("text/html"), std::nullopt);
  EXPECT_EQ(charset_of("text/html; charsetx=utf-8"), std::nullopt);
}

TEST(CharsetDecoding, LabelsOfTheStandard) {
  EXPECT_EQ(encoding_for_label("latin1"), "windows-1252");
  EXPECT_EQ(encoding_for_label(" ISO-8859-1 "), "windows-1252");
  EXPECT_EQ(encoding_for_label("ascii"), "windows-1252");
  EXPECT_EQ(encoding_for_label("iso-8859-9"), "windows-1254");
  EXPECT_EQ(encoding_for_label("gb2312"), "GBK");
  EXPECT_EQ(encoding_for_label("utf-16"), "UTF-16LE");
  EXPECT_EQ(encoding_for_label("iso-2022-kr"), "replacement");
  EXPECT_EQ(encoding_for_label("utf-7"), std::nullopt);
  EXPECT_EQ(encoding_for_label("latin-1"), std::nullopt);
}

TEST(CharsetDecoding, BodiesTable) {
  struct Case {
    const char* label;
    std::string body;
    std::optional<std::string> content_type;
    std::string text;
  };
  const Case cases[] = {
      {"no charset: UTF-8", "Gr\xC3\xBC\xC3\x9F" "e", std::nullopt, "Gr\xC3\xBC\xC3\x9F" "e"},
      {"unknown label: UTF-8", "\xC3\xBC", "text/html; charset=x-unknown", "\xC3\xBC"},
      {"latin1 is windows-1252", "M\xFC" "ller \x80 \x81", "text/html; charset=ISO-8859-1",
       "M\xC3\xBCller \xE2\x82\xAC \xC2\x81"},
      {"ascii is windows-1252", "\x93" "a\x94", "text/html; charset=us-ascii", "\xE2\x80\x9C" "a\xE2\x80\x9D"},
      {"malformed UTF-8", "a\xC3(b\xF0\x9F\x98" "c\xC0\xAF" "d", "text/html; charset=utf-8",
       "a\xEF\xBF\xBD(b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD" "d"},
      {"meta only is not read", "<meta charset='iso-8859-1'>K\xF6ln", "text/html",
       "<meta charset='iso-8859-1'>K\xEF\xBF\xBDln"},
      {"UTF-8 BOM beats the label", "\xEF\xBB\xBF\xC3\xA4", "text/html; charset=iso-8859-1", "\xC3\xA4"},
      {"UTF-16LE BOM", std::string("\xFF\xFE\xE4\x00" "a\x00", 6), "text/html; charset=utf-8", "\xC3\xA4" "a"},
      {"UTF-16BE BOM", std::string("\xFE\xFF\x00\xE4\xD8\x3D\xDE\x00", 8), std::nullopt,
       "\xC3\xA4\xF0\x9F\x98\x80"},
      {"UTF-16 odd byte", std::string("a\x00" "b", 3), "text/html; charset=utf-16", "a\xEF\xBF\xBD"},
      {"windows-1251", "\xCF\xF0\xE8", "text/html; charset=windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"iso-8859-15", "\xA4", "text/css; charset=iso-8859-15", "\xE2\x82\xAC"},
      {"shift_jis", "\x82\xA0", "text/html; charset=shift_jis", "\xE3\x81\x82"},
      {"gb2312 via gb18030", "\xC4\xE3", "text/html; charset=gb2312", "\xE4\xBD\xA0"},
      {"euc-kr", "\xB0\xA1", "text/html; charset=euc-kr", "\xEA\xB0\x80"},
      {"big5", "\xA4\x40", "text/html; charset=big5", "\xE4\xB8\x80"},
      {"replacement", "abc", "text/html; charset=iso-2022-kr", "\xEF\xBF\xBD"},
      {"x-user-defined", "a\x80", "text/html; charset=x-user-defined", "a\xEF\x9E\x80"},
      {"empty body", "", "text/html; charset=utf-8", ""},
  };
  for (const auto& c : cases) {
    const auto type = c.content_type ? std::optional<std::string_view>(*c.content_type) : std::nullopt;
    EXPECT_EQ(decode_body(c.body, type), c.text) << c.label;
  }
}

TEST(CharsetDecoding, EveryEncodingDecodesAscii) {
  for (const char* label : {"ibm866", "iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",
                            "iso-8859-7", "iso-8859-8", "iso-8859-8-i", "iso-8859-10", "iso-8859-13", "iso-8859-14",
                            "iso-8859-15", "iso-8859-16", "koi8-r", "koi8-u", "macintosh", "windows-874",
                            "windows-1250", "windows-1253", "windows-1255", "windows-1256", "windows-1257",
                            "windows-1258", "x-mac-cyrillic", "gb18030", "euc-jp", "iso-2022-jp"}) {
    EXPECT_EQ(decode_body("Hallo <p>", std::string("text/html; charset=") + label), "Hallo <p>") << label;
  }
}

}  // namespace
}  // namespace welm::site
