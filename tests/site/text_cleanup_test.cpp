#include <gtest/gtest.h>

#include <string>

#include "site/text_cleanup.h"

namespace welm::site {
namespace {

TEST(TextCleanup, Table) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"<div><span></span></div>", ""},
      {"&nbsp; &nbsp;", ""},
      {"<p>Hallo</p><p>Welt</p>", "Hallo Welt"},
      {"  <b> Hallo </b>  ", "Hallo"},
      {"Sch<b>\xC3\xB6</b>n", "Sch \xC3\xB6 n"},
      {"Preis:&nbsp; 5 \xE2\x82\xAC", "Preis: 5 \xE2\x82\xAC"},
      {"Gr&ouml;&szlig;e", "Gr\xC3\xB6\xC3\x9F" "e"},
      {"&Auml;&Ouml;&Uuml;&auml;&uuml;", "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xBC"},
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&lt;b&gt;fett&lt;/b&gt;", "<b>fett</b>"},
      // Each row is a pass of its own: what row 2 decodes, later rows decode again.
      {"&amp;lt;", "<"},
      {"&amp;auml;", "\xC3\xA4"},
      {"&amp;#39;", "'"},
      {"&amp;quot;", "\""},
      {"&amp;nbsp;", "&nbsp;"},
      {"&amp;amp;", "&amp;"},
      {"&#039; &#x27; &apos; &euro; &eacute; &AMP; &nbsp", "&#039; &#x27; &apos; &euro; &eacute; &AMP; &nbsp"},
      {"Caf&eacute;", "Caf&eacute;"},
      {"a < b", "a < b"},
      {"x<>y", "x<>y"},
      {"a <b c <d> e", "a e"},
      {"<a title='1>2'>Link</a>", "2'>Link"},
      {"<!-- Men\xC3\xBC -->Start", "Start"},
      {"<style>p{color:red}</style>Text", "p{color:red} Text"},
      {"<div\n  class=\"a\"\n  id=\"b\">Inhalt</div>", "Inhalt"},
      {"eins\nzwei\tdrei\xC2\xA0vier", "eins zwei drei vier"},
      {"a\xE3\x80\x80\xE3\x80\x80" "b", "a b"},
      {"\xE2\x80\x8BHallo", "\xE2\x80\x8BHallo"},
      {"\xEF\xBB\xBFHallo\xE2\x80\xA8", "\xEF\xBB\xBFHallo"},
      {"HALLO Welt", "HALLO Welt"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_text(c.in), c.out) << c.in;
}

TEST(TextCleanup, LongTextStaysWhole) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "Wort ";
  text += "Ende";
  EXPECT_EQ(clean_text(text), text);
}

}  // namespace
}  // namespace welm::site
