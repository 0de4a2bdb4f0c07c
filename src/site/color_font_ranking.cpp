#include "site/color_font_ranking.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "lib/unicode_text.h"
#include "site/bounded_list.h"
#include "site/page_patterns.h"

namespace welm::site {

namespace {

constexpr size_t max_colors = 6;
constexpr size_t max_fonts = 4;
constexpr size_t max_font_bytes = 39;
constexpr int min_channel_spread = 25;  // below it a colour is a grey

constexpr std::array<std::string_view, 23> skipped_font_prefixes{
    "inherit",       "initial",         "sans-serif",          "serif",
    "monospace",     "cursive",         "system-ui",           "-apple-system",
    "arial",         "helvetica",       "verdana",             "tahoma",
    "times new roman", "georgia",       "segoe ui",            "blinkmacsystemfont",
    "fontawesome",   "font awesome 5 free", "font awesome 6 free", "dashicons",
    "icomoon",       "eicons",          "var(--"};

int hex_value(char digit) { return digit <= '9' ? digit - '0' : digit - 'a' + 10; }

std::string trim_quotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::vector<std::string> collect_design(std::string_view style_text) {
  std::unordered_map<std::string, uint64_t> counts;
  for_each_hex_color(style_text, [&](std::string_view digits) {
    std::string six;
    for (const char digit : digits) {
      const char lower = digit >= 'A' && digit <= 'F' ? static_cast<char>(digit - 'A' + 'a') : digit;
      six.append(digits.size() == 3 ? 2 : 1, lower);
    }
    int channels[3];
    for (int i = 0; i < 3; ++i) channels[i] = hex_value(six[2 * i]) * 16 + hex_value(six[2 * i + 1]);
    const auto [low, high] = std::minmax({channels[0], channels[1], channels[2]});
    if (high - low < min_channel_spread) return;
    ++counts["#" + six];
  });
  std::vector<std::pair<std::string, uint64_t>> ranked(counts.begin(), counts.end());
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::vector<std::string> colors;
  for (size_t i = 0; i < ranked.size() && i < max_colors; ++i) colors.push_back(ranked[i].first);
  return colors;
}

std::vector<std::string> collect_fonts(std::string_view style_text) {
  std::vector<std::string> fonts;
  for_each_match(google_fonts_re(), style_text, [&](const Match& match) {
    std::string_view families = *match.group(1);
    while (true) {
      const size_t bar = families.find('|');
      std::string name(families.substr(0, std::min(bar, families.find(':'))));
      std::replace(name.begin(), name.end(), '+', ' ');
      push_unique(fonts, std::move(name), max_fonts);
      if (bar == std::string_view::npos) break;
      families.remove_prefix(bar + 1);
    }
  });
  for_each_match(font_family_re(), style_text, [&](const Match& match) {
    const std::string_view value = *match.group(1);
    const std::string name(trim_white_space(trim_quotes(trim_white_space(value.substr(0, value.find(','))))));
    if (name.empty()) return;
    const std::string lowered = to_lower_unicode(name);
    for (const std::string_view prefix : skipped_font_prefixes) {
      if (lowered.starts_with(prefix)) return;
    }
    if (name.size() > max_font_bytes) return;
    push_unique(fonts, name, max_fonts);
  });
  return fonts;
}

}  // namespace welm::site
