#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "site/color_font_ranking.h"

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

// Past a few thousand colours the counters hold 16 bits: counts beyond that
// still rank exactly, whether a colour passed it before the switch or after.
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
