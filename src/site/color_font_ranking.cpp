#include "site/color_font_ranking.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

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

// How often each colour occurs, by its 24-bit value. A few thousand distinct
// colours stay in a map; a text with more (a page of nothing but colours)
// gets a 16-bit counter for every possible colour, 32 MiB whatever the text
// holds, and a colour counted more often than that goes on in a map of its own.
class ColorCounts {
 public:
  void add(uint32_t rgb) {
    if (!dense_.empty()) {
      uint16_t& count = dense_[rgb];
      if (count == full) {
        ++beyond_[rgb];
      } else {
        ++count;
      }
      return;
    }
    ++sparse_[rgb];
    if (sparse_.size() > max_sparse) {
      dense_.assign(size_t{1} << 24, 0);
      for (const auto& [color, count] : sparse_) {
        dense_[color] = static_cast<uint16_t>(std::min<uint64_t>(count, full));
        if (count > full) beyond_[color] = count - full;
      }
      sparse_ = {};
    }
  }

  // Up to `limit` colours, the most frequent first; equal counts by the
  // smaller value, which is the order of their texts.
  std::vector<uint32_t> most_frequent(size_t limit) const {
    std::vector<std::pair<uint64_t, uint32_t>> best;  // count, colour
    const auto ahead = [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    const auto consider = [&](uint32_t color, uint64_t count) {
      const std::pair<uint64_t, uint32_t> entry{count, color};
      if (best.size() == limit && !ahead(entry, best.back())) return;
      best.insert(std::upper_bound(best.begin(), best.end(), entry, ahead), entry);
      if (best.size() > limit) best.pop_back();
    };
    if (dense_.empty()) {
      for (const auto& [color, count] : sparse_) consider(color, count);
    } else {
      for (uint32_t color = 0; color < dense_.size(); ++color) {
        const uint16_t count = dense_[color];
        if (count == 0) continue;
        uint64_t total = count;
        if (count == full) {
          if (const auto more = beyond_.find(color); more != beyond_.end()) total += more->second;
        }
        consider(color, total);
      }
    }
    std::vector<uint32_t> colors;
    for (const auto& entry : best) colors.push_back(entry.second);
    return colors;
  }

 private:
  static constexpr size_t max_sparse = 4096;
  static constexpr uint16_t full = 0xFFFF;
  std::unordered_map<uint32_t, uint64_t> sparse_;
  std::vector<uint16_t> dense_;
  std::unordered_map<uint32_t, uint64_t> beyond_;  // what a full 16-bit counter did not hold
};

std::string trim_quotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::vector<std::string> collect_design(std::string_view style_text) {
  ColorCounts counts;
  for_each_hex_color(style_text, [&](std::string_view digits) {
    uint32_t rgb = 0;
    for (const char digit : digits) {
      const char lower = digit >= 'A' && digit <= 'F' ? static_cast<char>(digit - 'A' + 'a') : digit;
      for (int times = digits.size() == 3 ? 2 : 1; times > 0; --times) {
        rgb = (rgb << 4) | static_cast<uint32_t>(hex_value(lower));
      }
    }
    const int channels[3] = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xff),
                             static_cast<int>(rgb & 0xff)};
    const auto [low, high] = std::minmax({channels[0], channels[1], channels[2]});
    if (high - low < min_channel_spread) return;
    counts.add(rgb);
  });
  std::vector<std::string> colors;
  for (const uint32_t rgb : counts.most_frequent(max_colors)) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
    colors.emplace_back(text);
  }
  return colors;
}

std::vector<std::string> collect_fonts(std::string_view style_text) {
  std::vector<std::string> fonts;
  const auto has_room = [&] { return fonts.size() < max_fonts; };
  for_each_match(google_fonts_re(), style_text, [&](const Match& match) {
    std::string_view families = *match.group(1);
    while (has_room()) {
      const size_t bar = families.find('|');
      std::string name(families.substr(0, std::min(bar, families.find(':'))));
      std::replace(name.begin(), name.end(), '+', ' ');
      push_unique(fonts, std::move(name), max_fonts);
      if (bar == std::string_view::npos) break;
      families.remove_prefix(bar + 1);
    }
    return has_room();
  });
  if (!has_room()) return fonts;
  for_each_match(font_family_re(), style_text, [&](const Match& match) {
    const std::string_view value = *match.group(1);
    const std::string name(trim_white_space(trim_quotes(trim_white_space(value.substr(0, value.find(','))))));
    if (name.empty() || name.size() > max_font_bytes) return true;
    const std::string lowered = to_lower_unicode(name);
    for (const std::string_view prefix : skipped_font_prefixes) {
      if (lowered.starts_with(prefix)) return true;
    }
    push_unique(fonts, name, max_fonts);
    return has_room();
  });
  return fonts;
}

}  // namespace welm::site
