#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "site/color_font_ranking.h"
#include "site/heap_peak.h"
#include "site/site_page_patterns.h"

namespace welm::site {
namespace {

using Strings = std::vector<std::string>;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ColorRanking, TheSixCommonestColoursThatAreNoGreyByCountThenText) {
  struct Case {
    const char* label;
    std::string style;
    Strings colors;
  };
  const Case cases[] = {
      {"greys never", "#FFF #ffffff #000 #333333 #f5f5f5 #e0e0f8", {}},
      {"spread of 25 counts", "#e0e0f9", {"#e0e0f9"}},
      {"short and mixed case", "#AbC #aabbcc #A1B2C3", {"#aabbcc", "#a1b2c3"}},
      {"no colour in long runs", "#abcd #abcdef0 #aabbccdd", {}},
      {"short red", "#f00;", {"#ff0000"}},
      {"markup counts", "<a href='#add'>x</a> &#039; &#123456; &#1234;", {"#003399", "#123456", "#aadddd"}},
      {"by count, then by text", repeat("#0000ff ", 5) + repeat("#ff0000 ", 3) + repeat("#00ff00 ", 3),
       {"#0000ff", "#00ff00", "#ff0000"}},
      {"six most frequent",
       repeat("#a10000 ", 7) + repeat("#a20000 ", 6) + repeat("#a30000 ", 5) + repeat("#a40000 ", 4) +
           repeat("#a50000 ", 3) + repeat("#a60000 ", 2) + "#a70000",
       {"#a10000", "#a20000", "#a30000", "#a40000", "#a50000", "#a60000"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(collect_design(c.style), c.colors) << c.label;
}

std::string hex(unsigned rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb);
  return text;
}

// A page of nothing but different colours is counted in bounded memory
// (once over half a gigabyte for 32 MiB), and ranked exactly all the same.
TEST(ColorRanking, ManyDifferentColoursInBoundedMemory) {
  std::string text;
  text.reserve(32u << 20);
  for (unsigned rgb = 0; text.size() < (32u << 20) - 64; rgb += 3) text += hex(rgb) + ";";
  // Counted again: four colours, one of them not in the run.
  for (const unsigned rgb : {0xff0000u, 0x00ff00u, 0x00ff00u, 0xff0000u, 0x0000ffu, 0x0000ffu, 0x0000ffu, 0xabcdefu,
                             0xabcdefu, 0xabcdefu, 0xabcdefu}) {
    text += hex(rgb) + ";";
  }
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto colors = site::collect_design(text);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // #abcdef, #0000ff and #00ff00 stand in the run of every third value once
  // more; the run's first colours that are no grey follow, in text order.
  EXPECT_EQ(colors, (std::vector<std::string>{"#abcdef", "#0000ff", "#00ff00", "#ff0000", "#00001b", "#00001e"}));
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 160 * 1024) << "KiB more at the peak";
}

// Counts far beyond what one counter slot holds, and beyond 16 bits, still
// rank exactly, among thousands of colours seen once.
TEST(ColorRanking, CountsBeyondSixteenBits) {
  std::string text;
  const auto add = [&](unsigned rgb, unsigned times) {
    for (unsigned i = 0; i < times; ++i) text += hex(rgb) + ";";
  };
  add(0xff0000, 70000);
  for (unsigned rgb = 0xc00000; rgb < 0xc00000 + 5000; ++rgb) add(rgb, 1);
  add(0x00ff00, 65535);
  add(0x0000ff, 65534);
  add(0x0000ff, 466);
  add(0xff00ff, 65536);
  EXPECT_EQ(site::collect_design(text),
            (std::vector<std::string>{"#ff0000", "#0000ff", "#ff00ff", "#00ff00", "#c00000", "#c00001"}));
}

// The ranking as its rules put it: each colour text counted in an ordered
// map, greys left out, then sorted by count and text.
Strings ranked_by_the_rules(std::string_view text) {
  std::map<std::string, uint64_t> counts;
  for_each_hex_color(text, [&](std::string_view digits) {
    std::string color = "#";
    for (const char digit : digits) {
      const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
      color.append(digits.size() == 3 ? 2 : 1, lower);
    }
    int channels[3];
    for (int i = 0; i < 3; ++i) channels[i] = std::stoi(color.substr(1 + 2 * i, 2), nullptr, 16);
    if (*std::max_element(channels, channels + 3) - *std::min_element(channels, channels + 3) < 25) return;
    ++counts[color];
  });
  std::vector<std::pair<uint64_t, std::string>> entries;
  for (const auto& [color, count] : counts) entries.emplace_back(count, color);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  Strings colors;
  for (size_t i = 0; i < entries.size() && i < 6; ++i) colors.push_back(entries[i].second);
  return colors;
}

// Colours drawn from a palette of `distinct` ones, some far more often than
// others, in every way a text writes them or nearly does: short and long,
// in either case, greys, runs too long, digits that run into a word.
std::string generated_style(std::mt19937& random, size_t distinct, size_t count) {
  static constexpr std::string_view after[] = {";", " ", "}", "\n", "_", "x", "\xC3\xA9", "\xC2\xA0", "0", ""};
  std::vector<unsigned> palette(distinct);
  for (unsigned& rgb : palette) rgb = random() & 0xffffff;
  std::string text;
  char color[16];
  for (size_t i = 0; i < count; ++i) {
    // The square of a uniform draw: low indexes come up far more often.
    const size_t pick = static_cast<size_t>(static_cast<uint64_t>(random() % distinct) * (random() % distinct) / distinct);
    const unsigned rgb = palette[pick];
    switch (random() % 8) {
      case 0: std::snprintf(color, sizeof color, "#%03X", rgb & 0xfff); break;
      case 1: std::snprintf(color, sizeof color, "#%03x", rgb >> 12); break;
      case 2: std::snprintf(color, sizeof color, "#%02x%02x%02x", rgb & 0xff, rgb & 0xff, (rgb & 0xff) ^ 0x11); break;
      case 3: std::snprintf(color, sizeof color, "#%04x", rgb & 0xffff); break;
      case 4: std::snprintf(color, sizeof color, "#%06X", rgb); break;
      default: std::snprintf(color, sizeof color, "#%06x", rgb); break;
    }
    text += color;
    text += after[random() % std::size(after)];
  }
  return text;
}

// Counting in a table that grows with the colours gives the ranking that
// counting each colour text gives, over palettes from a few colours seen
// thousands of times (ties and counts far past 255 among them) to tens of
// thousands seen a few times each.
TEST(ColorRanking, SameAsCountingEachColourText) {
  std::mt19937 random(7);
  const struct {
    size_t distinct;
    size_t count;
  } rounds[] = {{1, 2000}, {3, 3000}, {8, 400000}, {40, 200000}, {300, 20000}, {5000, 60000}, {70000, 150000}};
  for (const auto& round : rounds) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      const std::string text = generated_style(random, round.distinct, round.count);
      ASSERT_EQ(collect_design(text), ranked_by_the_rules(text)) << round.distinct << " colours, " << round.count;
    }
  }
}

// A style text counted in pieces gives what the whole text gives, wherever
// the cuts fall: inside a colour, between its digits and the character that
// ends them, inside that character, around empty pieces.
TEST(ColorRanking, PiecesCountAsTheWholeText) {
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = generated_style(random, 1 + random() % 6, random() % 12);
    std::vector<std::string_view> pieces;
    for (size_t at = 0; at < text.size() || pieces.empty();) {
      const size_t length = std::min<size_t>(random() % 5 == 0 ? 0 : random() % 9, text.size() - at);
      pieces.push_back(std::string_view(text).substr(at, length));
      at += length;
    }
    ASSERT_EQ(collect_design(pieces), collect_design(text)) << text;
  }
}

std::string distinct_colours(size_t count) {
  std::string text;
  char color[16];
  // An odd step walks all 2^24 values before it repeats one.
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(color, sizeof color, "#%06zx;", (0x123456 + i * 40503) & 0xffffff);
    text += color;
  }
  return text;
}

// The memory of the count follows the colours a text holds: once a text of
// a few thousand distinct colours made it 32 MiB, and its time with it.
TEST(ColorRanking, MemoryFollowsTheDistinctColours) {
  const struct {
    const char* label;
    std::string text;
    size_t distinct;
  } cases[] = {
      {"one colour, often", repeat("#c0392b;", 200000), 1},
      {"4,000", distinct_colours(4000), 4000},
      {"8,000", distinct_colours(8000), 8000},
      {"16,000", distinct_colours(16000), 16000},
      {"200,000", distinct_colours(200000), 200000},
  };
  for (const auto& c : cases) {
    const size_t held =
        test::heap_peak_of([&] { EXPECT_EQ(collect_design(c.text).size(), std::min<size_t>(c.distinct, 6)) << c.label; });
    EXPECT_LT(held, 64 * c.distinct + (64u << 10)) << c.label;
  }
}

TEST(FontRanking, GoogleFamiliesThenFirstFamiliesNoSystemOrIconFontAtMostFour) {
  struct Case {
    const char* label;
    std::string style;
    Strings fonts;
  };
  const std::string google = "https://fonts.googleapis.com/css2?family=";
  const Case cases[] = {
      {"first family only", "p{font-family: 'Open Sans', Arial, sans-serif}", {"Open Sans"}},
      {"system first family", "p{font-family: Arial, 'Open Sans'}", {}},
      {"custom property", "p{font-family: var(--brand-font)}", {}},
      {"kept as written", "h1{font-family: Montserrat !important;}", {"Montserrat !important"}},
      {"prefix test", "a{font-family:Arial Black} b{font-family:Helvetica Neue} c{font-family:Serifa}", {}},
      {"39 bytes in, 40 out", "a{font-family:" + std::string(40, 'x') + "} b{font-family:" + std::string(39, 'y') + "}",
       {std::string(39, 'y')}},
      {"quotes trimmed once", "a{font-family:  \"Lato\"  ;} b{font-family:\" 'Inner' \"}", {"Lato", "'Inner'"}},
      {"google families", google + "Open+Sans:400,700|Roboto+Slab\"", {"Open Sans", "Roboto Slab"}},
      {"google as written", google + "Noto%20Sans&display=swap'", {"Noto%20Sans"}},
      {"google skips no list", google + "Arial'", {"Arial"}},
      {"google first, one per case", "p{font-family:'open sans'} x " + google + "Open+Sans'", {"Open Sans"}},
      {"four at most",
       "a{font-family:A1}b{font-family:B2}c{font-family:C3}d{font-family:D4}e{font-family:E5}",
       {"A1", "B2", "C3", "D4"}},
      {"icon fonts", "i{font-family:FontAwesome} j{font-family:'Font Awesome 6 Free'} k{font-family:dashicons}", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(collect_fonts(c.style), c.fonts) << c.label;
}

}  // namespace
}  // namespace welm::site
