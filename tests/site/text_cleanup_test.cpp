#include <gtest/gtest.h>

#include <random>
#include <string>

#include "site/text_cleanup.h"

namespace welm::site {
namespace {

TEST(TextCleanup, TagsBecomeSpacesCommonReferencesAreDecodedSpaceIsJoined) {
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

// The one pass over well-formed text gives what the steps give one after
// another, for fragments pieced together from what the steps treat apart:
// tags and near-tags, references decoded once, twice or not at all, and
// white space of every width. Broken bytes take the steps themselves.
TEST(TextCleanup, OnePassEqualsTheSteps) {
  const std::string_view pieces[] = {
      "<",       ">",      "<b>",     "</p>",    "<>",     "< x",    "&",       ";",      "&amp;",  "amp;",
      "&nbsp;",  "nbsp;",  "&lt;",    "lt;",     "&gt;",   "&quot;", "&#39;",   "#39;",   "&auml;", "uml;",
      "&szlig;", "&Uuml;", "&AMP;",   "&#039;",  " ",      "  ",     "\n",     "\t",    "\r",    "\x0B",
      "\x0C",   "a",      "Wort",    "\xC3\xA4", "\xC2\xA0", "\xC2\x85", "\xE1\x9A\x80", "\xE2\x80\x8A",
      "\xE2\x80\x8B", "\xE2\x80\xA8", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xE2\x82\xAC",
      "\xC3",   "\xFF"};
  std::mt19937 random(13);
  for (int round = 0; round < 20000; ++round) {
    std::string fragment;
    for (int count = static_cast<int>(random() % 12); count > 0; --count) {
      fragment += pieces[random() % std::size(pieces)];
    }
    ASSERT_EQ(clean_text(fragment), detail::clean_text_in_steps(fragment)) << fragment;
  }
}

}  // namespace
}  // namespace welm::site
