#include "lib/mime_type.h"

#include <gtest/gtest.h>

namespace welm {
namespace {

// Each input with its serialisation after parsing, or nothing when it does not parse.
TEST(MimeType, ParseTable) {
  const struct {
    std::string text;
    std::optional<std::string> parsed;
  } cases[] = {
      {"text/html;charset=gbk", "text/html;charset=gbk"},
      {"TEXT/HTML;CHARSET=GBK", "text/html;charset=GBK"},
      {" \t text/html ; charset=gbk \r\n", "text/html;charset=gbk"},
      {"text/html;;; charset=gbk", "text/html;charset=gbk"},
      // Quoted values: the quote need not be closed, and what follows it is dropped.
      {"text/html; charset=\"iso-8859-2\"", "text/html;charset=iso-8859-2"},
      {"text/html; charset=\"iso-8859-2", "text/html;charset=iso-8859-2"},
      {"text/html; charset=\"iso-8859-2\"x", "text/html;charset=iso-8859-2"},
      {"text/html; foo=\"a;charset=x\"; charset=windows-1251", "text/html;foo=\"a;charset=x\";charset=windows-1251"},
      {"text/html;charset=\"g\\\\b\\\"k\"", "text/html;charset=\"g\\\\b\\\"k\""},
      {"text/html;charset=\"gbk\\", "text/html;charset=\"gbk\\\\\""},
      {"text/html;charset=\"\"", "text/html;charset=\"\""},
      {"text/html;x=(;charset=gbk", "text/html;x=\"(\";charset=gbk"},
      // Blanks around "=" make no parameter; one after it belongs to the value.
      {"text/html; charset = iso-8859-2", "text/html"},
      {"text/html; charset =gbk", "text/html"},
      {"text/html; charset= gbk", "text/html;charset=\" gbk\""},
      // Invalid names and values are skipped; of a name given twice the first counts.
      {"text/html;\"charset\"=gbk", "text/html"},
      {"text/html;char set=gbk;charset=utf-8", "text/html;charset=utf-8"},
      {"text/html;charset=\x7F;x=y", "text/html;x=y"},
      {"text/html;charset=gbk;CHARSET=windows-1255", "text/html;charset=gbk"},
      {"text/html;charset=;charset=gbk", "text/html;charset=gbk"},
      {"text/html;charset", "text/html"},
      {"text/html;charset=", "text/html"},
      {"x/x;test", "x/x"},
      {"*/*", "*/*"},
      // No type or subtype, or one that is not a token.
      {"", std::nullopt},
      {"text", std::nullopt},
      {"text/", std::nullopt},
      {"/html", std::nullopt},
      {"text/;charset=gbk", std::nullopt},
      {"te xt/html", std::nullopt},
      {"text/ht ml", std::nullopt},
      {"text/html(", std::nullopt},
      {"\"text\"/html", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_mime_type(c.text);
    EXPECT_EQ(parsed ? std::optional(parsed->serialize()) : std::nullopt, c.parsed) << c.text;
  }
}

// The values of all Content-Type headers of a response, joined with ", ".
TEST(MimeType, ExtractTable) {
  const struct {
    std::string content_type;
    std::optional<std::string> extracted;
  } cases[] = {
      {"text/html;charset=gbk", "text/html;charset=gbk"},
      {"text/plain;charset=gbk, text/html", "text/html"},
      {"text/html;charset=gbk;a=b, text/html;x=y", "text/html;x=y;charset=gbk"},
      {"text/html;charset=gbk, x/x, text/html;x=y", "text/html;x=y"},
      {"text/html, cannot-parse", "text/html"},
      {"text/html, */*", "text/html"},
      {"text/html, ", "text/html"},
      {"text/html;charset=gbk, TEXT/HTML", "text/html;charset=gbk"},
      {"text/html;charset=gbk, text/html;charset=windows-1251", "text/html;charset=windows-1251"},
      // A comma inside quotes splits nothing.
      {"text/html; foo=\"a,b\"; charset=windows-1251", "text/html;foo=\"a,b\";charset=windows-1251"},
      {"text/html; foo=\"a, text/plain", "text/html;foo=\"a, text/plain\""},
      {"", std::nullopt},
      {"cannot-parse", std::nullopt},
      {"*/*, text", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto extracted = extract_mime_type(c.content_type);
    EXPECT_EQ(extracted ? std::optional(extracted->serialize()) : std::nullopt, c.extracted) << c.content_type;
  }
}

}  // namespace
}  // namespace welm
