#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/unicode_text.h"
#include "site/bounded_list.h"
#include "site/link_resolution.h"
#include "site/tag_attributes.h"

namespace welm::site {
namespace {

using Strings = std::vector<std::string>;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// The attributes of a tag as a map from the lower-cased name to the value,
// of two with one name the later.
std::map<std::string, std::string> attribute_map(std::string_view tag) {
  std::map<std::string, std::string> map;
  tag_attrs(tag, [&](const Attribute& a) { map[to_lower_unicode(a.name)] = std::string(a.value); });
  return map;
}

TEST(BoundedList, PushUnique) {
  Strings list;
  push_unique(list, "", 5);
  EXPECT_TRUE(list.empty());
  push_unique(list, "Start", 5);
  push_unique(list, "START", 5);     // ASCII case only
  push_unique(list, " Start", 5);    // white space is not trimmed
  push_unique(list, "\xC3\xA4rger", 5);
  push_unique(list, "\xC3\x84rger", 5);  // a non-ASCII capital is another text
  EXPECT_EQ(list, (Strings{"Start", " Start", "\xC3\xA4rger", "\xC3\x84rger"}));
  push_unique(list, "f\xC3\xBCnf", 5);
  push_unique(list, "sechs", 5);
  EXPECT_EQ(list.size(), 5u);
  push_unique(list, "x", 3);  // already above the limit: nothing taken, nothing lost
  EXPECT_EQ(list.size(), 5u);
  Strings none;
  push_unique(none, "a", 0);
  EXPECT_TRUE(none.empty());
  Strings images{"https://a.de/Bild.JPG"};
  push_unique(images, "https://a.de/bild.jpg", 12);
  EXPECT_EQ(images.size(), 1u);
}

TEST(TagAttributes, OnlyQuotedValuesAreReadByLowerCaseNameTheLastWins) {
  struct Case {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> present;
    Strings absent;
  };
  const Case cases[] = {
      {"<meta NAME='description' Content='Hallo'>", {{"name", "description"}, {"content", "Hallo"}}, {"NAME"}},
      {"<img src=a.jpg alt=\"Bild\" disabled class='x'>", {{"alt", "Bild"}, {"class", "x"}}, {"src", "disabled"}},
      {"<img src='a.jpg' SRC='b.jpg'>", {{"src", "b.jpg"}}, {}},
      {"<img src\n =\n 'a.jpg'>", {{"src", "a.jpg"}}, {}},
      {"<a title='a=\"b\" c=d' href=\"x'y\">", {{"title", "a=\"b\" c=d"}, {"href", "x'y"}}, {"c"}},
      {"<img src='a?x=1&amp;y=2' alt=''>", {{"src", "a?x=1&amp;y=2"}, {"alt", ""}}, {}},
      {"<img data-2x='a' data_y='b'>", {{"x", "a"}, {"y", "b"}}, {"data-2x"}},
      {"<img alt='open src='x.png'>", {{"alt", "open src="}}, {}},
      {"<img>", {}, {"img"}},
  };
  for (const auto& c : cases) {
    const auto map = attribute_map(c.tag);
    for (const auto& [key, value] : c.present) {
      const auto found = map.find(key);
      ASSERT_NE(found, map.end()) << c.tag << " " << key;
      EXPECT_EQ(found->second, value) << c.tag << " " << key;
      EXPECT_EQ(TagAttributes(c.tag, {key})[key], value) << c.tag << " " << key;
    }
    for (const auto& key : c.absent) {
      EXPECT_FALSE(map.contains(key)) << c.tag << " " << key;
      EXPECT_FALSE(TagAttributes(c.tag, {key})[key]) << c.tag << " " << key;
    }
  }
}

TEST(LinkResolution, WebLinksResolveAgainstThePageOthersGiveNothing) {
  const auto base = parse_url("https://www.example.de/leistungen/bad.html?x=1#oben");
  ASSERT_TRUE(base);
  struct Case {
    std::string href;
    std::optional<std::string> resolved;
  };
  const Case cases[] = {
      {"bild.jpg", "https://www.example.de/leistungen/bild.jpg"},
      {"/bild.jpg", "https://www.example.de/bild.jpg"},
      {"//cdn.example.com/a.css", "https://cdn.example.com/a.css"},
      {"../a/./b.png", "https://www.example.de/a/b.png"},
      {"?y=2", "https://www.example.de/leistungen/bad.html?y=2"},
      {"#kontakt", "https://www.example.de/leistungen/bad.html?x=1#kontakt"},
      {"", "https://www.example.de/leistungen/bad.html?x=1"},
      {" \n\xC2\xA0 ", "https://www.example.de/leistungen/bad.html?x=1"},
      {"\xC2\xA0 /a b.png\n", "https://www.example.de/a%20b.png"},
      {"HTTP://EXAMPLE.COM:80/A", "http://example.com/A"},
      {"example.com", "https://www.example.de/leistungen/example.com"},
      {"/x?a=1&amp;b=2", "https://www.example.de/x?a=1&amp;b=2"},
      {"mailto:a@b.de", std::nullopt},
      {"tel:0621", std::nullopt},
      {"data:image/png;base64,AAAA", std::nullopt},
      {"javascript:void(0)", std::nullopt},
      {"ftp://example.com/a", std::nullopt},
      {"http://", std::nullopt},
      {"http://exa mple.com/", std::nullopt},
      {"https://example.com:99999/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_link(*base, c.href), c.resolved) << c.href;
}

// Read by hand, a tag gives the attributes that the attribute pattern gives,
// for tags pieced together from names, white space of every width, both
// quotes, equals signs and the characters that match a letter only when case
// is ignored; broken bytes take the pattern itself.
TEST(TagAttributes, ReadingByHandEqualsThePattern) {
  const std::string_view pieces[] = {
      "<img", " ",  "src",  "SRC", "data-", "x", ":", "2",  "_",  ".",  "=",  "'",  "\"", "a.jpg", ">",
      "\n",  "\t", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\x8B", "\xE2\x84\xAA", "\xC5\xBF", "\xC3\xA4",
      "\xFF"};
  std::mt19937 random(29);
  for (int round = 0; round < 20000; ++round) {
    std::string tag;
    for (int count = static_cast<int>(random() % 14); count > 0; --count) tag += pieces[random() % std::size(pieces)];
    Attributes by_hand;
    tag_attrs(tag, [&](const Attribute& a) { by_hand.emplace_back(a.name, a.value); });
    Attributes by_pattern;
    detail::tag_attrs_by_pattern(tag, [&](const Attribute& a) { by_pattern.emplace_back(a.name, a.value); });
    ASSERT_EQ(by_hand, by_pattern) << tag;
  }
}

// The few attributes a caller looks up are the entries of the map under the
// lower-cased names: names in any letter case, with the Kelvin sign (which
// lower-cases to k) and the long s (which stays), the later of two winning.
TEST(TagAttributes, LookedUpAsInTheMapOfLowerCasedNames) {
  const std::string_view pieces[] = {" ", "k", "K", "\xE2\x84\xAA", "s", "S", "\xC5\xBF", "src", "SRC", "-",
                                     "=", "'v'", "\"w\"", "'", "\xC3\xA4"};
  const std::string_view keys[] = {"k", "s", "ks", "src", "k-s", "ksrc"};
  std::mt19937 random(31);
  for (int round = 0; round < 20000; ++round) {
    std::string tag = "<i";
    for (int count = static_cast<int>(random() % 12); count > 0; --count) tag += pieces[random() % std::size(pieces)];
    const auto map = attribute_map(tag);
    for (const std::string_view key : keys) {
      const auto found = map.find(std::string(key));
      const std::optional<std::string> expected =
          found == map.end() ? std::nullopt : std::optional<std::string>(found->second);
      const auto value = TagAttributes(tag, {"alt", key})[key];
      ASSERT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, expected) << tag << " " << key;
    }
  }
}

}  // namespace
}  // namespace welm::site
