/*
 * Checks the shared compiled page patterns by running them over short markup and comparing what
 * they capture. groups_of turns each match of a pattern into the text of one capture group, and
 * hex_colors collects the digits that for_each_hex_color reports; most tests compare these lists
 * with expected ones. Further tests check that inner_markup agrees with each element pattern's own
 * group, that the searches stay fast on a large page of unclosed elements, and that threads share
 * one compiled pattern.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "site/site_page_patterns.h"
#include "support/time_allowance.h"

namespace welm::site {
namespace {

// Group `group` of every match, "-" for a group that took no part.
std::vector<std::string> groups_of(const RE2& re, std::string_view text, int group) {
  std::vector<std::string> out;
  for_each_match(re, text, [&](const Match& match) {
    const auto value = match.group(group);
    // An absent group becomes "-" so an expectation can tell a group that took no part from one
    // that matched the empty string.
    out.push_back(value ? std::string(*value) : "-");
  });
  return out;
}

std::vector<std::string> hex_colors(std::string_view text) {
  std::vector<std::string> out;
  for_each_hex_color(text, [&](std::string_view digits) { out.emplace_back(digits); });
  return out;
}

using Strings = std::vector<std::string>;

TEST(PagePatterns, HexColoursEndAWordOfAnyScript) {
  // Only three or six digits count, and only when no word character follows: "#abcd;",
  // "#aabbccdd", "#fff_" and "#fff" followed by an accented letter give nothing. What comes before
  // "#" is not checked, so "&#160;" yields "160" and "x#abc" yields "abc".
  EXPECT_EQ(hex_colors("#abcd; #abcdef #ABC; #abcde #aabbccdd &#160; #fff_ #add #fff\xC3\xA9 x#abc"),
            (Strings{"abcdef", "ABC", "160", "add", "abc"}));
  // A digit of another script and a combining mark are word characters too.
  EXPECT_EQ(hex_colors("#abc\xD9\xA3 #abc\xCC\x81 #abc\xE2\x80\x8D #abc\xC2\xA0"), (Strings{"abc"}));
}

TEST(PagePatterns, ScriptHeadingParagraphAndAnchorElements) {
  // A match ends at the first closing tag of any of these names, so "<script>x</style>" is
  // replaced whole, and of two nested svg elements only the inner close ends the match, leaving
  // "c</svg>d".
  EXPECT_EQ(replace_with_space(script_re(), "a<script>x</style>b<svg><svg></svg>c</svg>d"), "a b c</svg>d");
  EXPECT_EQ(replace_with_space(script_re(), "nothing here"), "nothing here");
  const std::string headings = "<h1>A</h2><h3 class=x>B</h1><header>C</h1><h4>D</h1>";
  // The closing level need not equal the opening one, and neither the header element nor the h4
  // element is found.
  EXPECT_EQ(groups_of(heading_re(), headings, 1), (Strings{"1", "3"}));
  EXPECT_EQ(groups_of(heading_re(), headings, 2), (Strings{"A", "B"}));
  // The opening "<pre>" is taken as a paragraph while "</pre>" does not close it, so the group
  // runs on to the "</p>" after y.
  EXPECT_EQ(groups_of(paragraph_re(), "<pre>x</pre><p>y</p>", 1), (Strings{"x</pre><p>y"}));

  struct Case {
    std::string text;
    Strings hrefs;
    Strings inner;
  };
  // Group 1 is the link and group 2 the link text. The rows show data-href taking the place of
  // href, an empty href or none giving no match, a quoted ">" in another attribute ending the tag
  // too early to match, a value ending at either quote, and upper case, line feeds and a no-break
  // space all accepted around the name.
  const Case anchors[] = {
      {"<a href='/x' data-href='/y'>A</a>", {"/y"}, {"A"}},
      {"<a href=''>B</a>", {}, {}},
      {"<a>n</a>", {}, {}},
      {"<abbr href='/q'>Q</abbr>", {}, {}},
      {"<a title='a>b' href='/x'>Z</a>", {}, {}},
      {"<a href='/x>y'>Z</a>", {"/x>y"}, {"Z"}},
      {"<a href=\"/mixed'>M</a>", {"/mixed"}, {"M"}},
      {"<A\nHREF = \"/up\"\n>Up</A>", {"/up"}, {"Up"}},
      {"<a\xC2\xA0href='/nbsp'>N</a>", {"/nbsp"}, {"N"}},
  };
  for (const auto& c : anchors) {
    EXPECT_EQ(groups_of(anchor_re(), c.text, 1), c.hrefs) << c.text;
    EXPECT_EQ(groups_of(anchor_re(), c.text, 2), c.inner) << c.text;
  }
}

// The inner markup read from a whole match is the group the pattern captures,
// for every element pattern, also where the letters of a closing tag are
// longer than ASCII (a long s matches "s" when case is ignored) or where an
// element holds further tags.
TEST(PagePatterns, InnerMarkupIsTheCapturedElementContent) {
  const std::string page =
      "<title lang='de'>Haus <b>&amp;</b> Hof</TITLE><title>\n</title>"
      "<h1 class=\"a\">Eins</h2><H3>Zwei <em>x</em></h1><h2></h2>"
      "<nav id='n'><a href='/'>Start</a></nav><NAVbar><a href='/b'>B</a></nav>"
      "<p>Text <i>kursiv</i></p><pre>vor</P><p></p>"
      "<style media='x'>a{color:red}</\xC5\xBFtyle><STYLE>b{}\n</style>"
      "<title>ohne Ende<h1>offen<p>offen<nav>offen<style>offen";
  const struct {
    const RE2& re;
    int group;
  } patterns[] = {{title_re(), 1}, {heading_re(), 2}, {nav_re(), 1}, {paragraph_re(), 1}, {style_block_re(), 1}};
  for (const auto& [re, group] : patterns) {
    std::vector<std::string> inner;
    for_each_whole_match(re, page, [&](const Match& match) { inner.emplace_back(inner_markup(match.whole())); });
    EXPECT_EQ(inner, groups_of(re, page, group)) << re.pattern();
    // Without this check, a pattern matching nothing would pass the comparison above with two
    // empty lists.
    EXPECT_FALSE(inner.empty()) << re.pattern();
  }
}

TEST(PagePatterns, AttributesTagsSheetsAndMetaTags) {
  const std::string tag = "<meta name='description' content='width=device-width, a=1' data-x2='y' data_y='z' w=100>";
  // Only quoted values are taken, and the name is the run of letters just before "=": data_y
  // yields "y", while data-x2 and the unquoted w=100 yield nothing. Group 2 holds a double-quoted
  // value and group 3 a single-quoted one.
  EXPECT_EQ(groups_of(attr_re(), tag, 1), (Strings{"name", "content", "y"}));
  EXPECT_EQ(groups_of(attr_re(), tag, 2), (Strings{"-", "-", "-"}));
  EXPECT_EQ(groups_of(attr_re(), tag, 3), (Strings{"description", "width=device-width, a=1", "z"}));
  EXPECT_EQ(groups_of(attr_re(), "<x a=\"1\">", 2), (Strings{"1"}));
  EXPECT_EQ(groups_of(attr_re(), "<x a=\"1\">", 3), (Strings{"-"}));

  // A tag ends at its first ">", even inside a comment, and "<>" is no tag, since something must
  // stand between the brackets.
  EXPECT_EQ(groups_of(tag_re(), "a <!-- c > d --> e <> f < g > h", 0), (Strings{"<!-- c >", "< g >"}));
  // "<meta/>" and "<metadata" are not meta tags, and a ">" inside a quoted value ends the match
  // early.
  EXPECT_EQ(groups_of(meta_re(), "<meta charset='utf-8'><meta/><metadata x='1'><meta content='a>b'>", 0),
            (Strings{"<meta charset='utf-8'>", "<meta content='a>"}));

  for (const char* yes : {"<link rel='stylesheet' href='a'>", "<link rel=stylesheet href=c>",
                          "<LINK REL='StyleSheet' href='d'>", "<link href='f' rel='stylesheet preload'>"}) {
    // rel may come before or after href, quoted or not and in any case, but stylesheet must be its
    // first word.
    EXPECT_EQ(groups_of(stylesheet_re(), yes, 0).size(), 1u) << yes;
  }
  for (const char* no : {"<link rel='preload stylesheet' href='b'>", "<link rel='alternate stylesheet' href='e'>"}) {
    EXPECT_TRUE(groups_of(stylesheet_re(), no, 0).empty()) << no;
  }
}

TEST(PagePatterns, FontFamiliesAndGoogleFonts) {
  EXPECT_EQ(groups_of(font_family_re(), "p{font-family: 'Open Sans', Arial;}", 1), (Strings{"'Open Sans', Arial"}));
  // The value runs to the next ";" whatever markup lies between.
  EXPECT_EQ(groups_of(font_family_re(), "<span style='font-family: Arial'>T</span> x;", 1),
            (Strings{"Arial'>T</span> x"}));
  // Of the spaces before ";", one stays in the group; an empty value gives no match.
  EXPECT_EQ(groups_of(font_family_re(), "font-family:   ;", 1), (Strings{" "}));
  EXPECT_TRUE(groups_of(font_family_re(), "font-family:;", 1).empty());

  const std::string host = "https://fonts.googleapis.com";
  // Only a family parameter directly after "?" is captured, and it stops at "&" or a double quote;
  // a family parameter that follows another parameter is not found.
  EXPECT_EQ(groups_of(google_fonts_re(), host + "/css2?family=Roboto:400&family=Open+Sans&display=swap", 1),
            (Strings{"Roboto:400"}));
  EXPECT_EQ(groups_of(google_fonts_re(), host + "/css?family=Roboto|Open+Sans:400,700\"", 1),
            (Strings{"Roboto|Open+Sans:400,700"}));
  EXPECT_TRUE(groups_of(google_fonts_re(), host + "/css2?display=swap&family=Lato", 1).empty());
}

TEST(PagePatterns, HoursAndFooterWords) {
  EXPECT_EQ(groups_of(hours_re(), "\xC3\x96" "FFNUNGSZEITEN", 0), (Strings{"\xC3\x96" "FFNUNGSZEITEN"}));
  // Case is ignored, also for the umlaut, and the word may go on, with only its prefix captured; a
  // spelling with "oe" is not matched.
  EXPECT_EQ(groups_of(hours_re(), "\xC3\x96" "ffnungszeiten\xC3\xBC" "bersicht", 0),
            (Strings{"\xC3\x96" "ffnungszeiten"}));
  EXPECT_TRUE(groups_of(hours_re(), "oeffnungszeiten", 0).empty());
  // Footer words likewise match as a prefix, and "Folgen Sie" needs exactly one space.
  EXPECT_EQ(groups_of(footer_re(), "Kontaktformular", 1), (Strings{"Kontakt"}));
  EXPECT_EQ(groups_of(footer_re(), "Folgen Sie uns", 1), (Strings{"Folgen Sie"}));
  EXPECT_TRUE(groups_of(footer_re(), "folgen  sie", 1).empty());
  // Case folding is Unicode's: the Kelvin sign is a k.
  EXPECT_EQ(groups_of(footer_re(), "\xE2\x84\xAAontakt", 1).size(), 1u);
}

TEST(PagePatterns, PhoneNumbers) {
  struct Case {
    std::string text;
    std::string found;  // empty: none
  };
  const Case cases[] = {
      {"Tel. 0621 123456, Fax 0621 123457", "0621 123456"},
      {"0621/12 34 56", "0621/12 34 56"},
      {"+49 621 1234-56", "+49 621 1234-56"},
      {"0621 123456 0621 123457", "0621 123456 0621 123457"},
      {"06211234567", ""},
      {"(0621) 123456", ""},
      {"+49 (0)621 123456", ""},
      {"A0621 12345", ""},
      // Next to letters beyond ASCII the boundary still holds.
      {"\xC3\xA4" "0621 123456", ""},
      {"Stra\xC3\x9F" "e 5 \xC3\xA4" "0621 12345 Tel:0621 123456", "0621 123456"},
      {"\xC3\xBC\xC2\xA0" "0621\xC2\xA0" "123456", "0621\xC2\xA0" "123456"},
      {"Ruf\xE2\x80\x83" "0621 12\xE2\x80\x83" "34", "0621 12\xE2\x80\x83" "34"},
  };
  for (const auto& c : cases) {
    // find_phone gives the first number only. Groups separated by single spaces, slashes or
    // hyphens, no-break and em spaces included, are joined, so two numbers in a row come back as
    // one. An unbroken run of digits such as 06211234567, brackets, or a letter directly before
    // the number give nothing.
    const auto found = find_phone(c.text);
    EXPECT_EQ(found ? std::string(*found) : std::string(), c.found) << c.text;
  }
}

TEST(PagePatterns, UnicodeWhiteSpaceIsSpace) {
  const std::string text = "a\xC2\xA0" "b\xE2\x80\x83" "c  d\te\xE2\x80\x8B" "f";
  // No-break, em and ordinary spaces and tabs match, a run of them as one match; the zero-width
  // space does not.
  EXPECT_EQ(groups_of(space_re(), text, 0), (Strings{"\xC2\xA0", "\xE2\x80\x83", "  ", "\t"}));
}

TEST(PagePatterns, LinearOnUnclosedElements) {
  std::string page;
  // Each repeat opens elements it never closes, and its "0621" has a letter before it, so no
  // element search and no phone search may find anything.
  for (int i = 0; i < 100000; ++i) page += "<p><a href='x'><title><h1><nav><style>#abc0621 ";
  const auto start = std::chrono::steady_clock::now();
  for (const RE2* re : {&title_re(), &heading_re(), &nav_re(), &anchor_re(), &style_block_re(), &script_re()}) {
    EXPECT_TRUE(groups_of(*re, page, 0).empty());
  }
  EXPECT_FALSE(find_phone(page));
  // A search that rescanned the rest of the page at each unclosed tag would take far longer than
  // this bound on 100000 repeats.
  EXPECT_LT(std::chrono::steady_clock::now() - start, test::time_allowed(std::chrono::seconds(2)));
}

TEST(PagePatterns, CompiledOnceForAllThreads) {
  std::vector<const RE2*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the vector needs no lock; equal addresses show that
  // all eight threads got one shared object.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &img_re(); });
  for (auto& thread : threads) thread.join();
  for (const RE2* re : seen) EXPECT_EQ(re, seen[0]);
  EXPECT_TRUE(seen[0]->ok());
}

}  // namespace
}  // namespace welm::site
