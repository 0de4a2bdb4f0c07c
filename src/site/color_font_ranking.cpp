#include "site/color_font_ranking.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/unicode_text.h"
#include "site/bounded_list.h"
#include "site/site_page_patterns.h"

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

// How often each colour occurs, by its 24-bit value, in an open-addressing
// table that grows with the colours seen: its size, and the ranking's walk
// over it, follow the distinct colours of the text and never the 2^24
// possible ones. A slot is four bytes, the colour and the last part of its
// count (1 to 255); a colour counted more often than that carries each 255
// into a map of its own, which only colours seen hundreds of times enter.
class ColorCounts {
 public:
  void add(uint32_t rgb) {
    if (slots_.empty()) slots_.assign(first_slots, 0);
    uint32_t& slot = slots_[position(rgb)];
    if (slot == 0) {
      slot = rgb << 8 | 1;
      if (++used_ * 4 > slots_.size() * 3) grow();
    } else if ((slot & 0xff) == 0xff) {
      carried_[rgb] += 0xff;
      slot = rgb << 8 | 1;
    } else {
      ++slot;
    }
  }

  // Up to `limit` colours, the most frequent first; equal counts by the
  // smaller value, which is the order of their texts.
  std::vector<uint32_t> most_frequent(size_t limit) const {
    std::vector<std::pair<uint64_t, uint32_t>> best;  // count, colour
    const auto ahead = [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    for (const uint32_t slot : slots_) {
      if (slot == 0) continue;
      const uint32_t color = slot >> 8;
      uint64_t count = slot & 0xff;
      if (const auto more = carried_.find(color); more != carried_.end()) count += more->second;
      const std::pair<uint64_t, uint32_t> entry{count, color};
      if (best.size() == limit && !ahead(entry, best.back())) continue;
      best.insert(std::upper_bound(best.begin(), best.end(), entry, ahead), entry);
      if (best.size() > limit) best.pop_back();
    }
    std::vector<uint32_t> colors;
    for (const auto& entry : best) colors.push_back(entry.second);
    return colors;
  }

 private:
  static constexpr size_t first_slots = 256;  // a power of two, as every size after it

  // The slot of the colour, or the empty slot where it belongs.
  size_t position(uint32_t rgb) const {
    const size_t mask = slots_.size() - 1;
    // Fibonacci hashing spreads neighbouring colours over the table.
    size_t at = (static_cast<size_t>(rgb) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    while (slots_[at] != 0 && slots_[at] >> 8 != rgb) at = (at + 1) & mask;
    return at;
  }

  void grow() {
    std::vector<uint32_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    for (const uint32_t slot : old) {
      if (slot != 0) slots_[position(slot >> 8)] = slot;
    }
  }

  std::vector<uint32_t> slots_;  // 0: empty; a used slot's count is never 0
  size_t used_ = 0;
  std::unordered_map<uint32_t, uint64_t> carried_;  // what the slots carried beyond 255
};

std::string_view trim_quotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return text;
}

// Counts the colour of three or six digits, unless it is a grey.
void count_color(std::string_view digits, ColorCounts& counts) {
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
}

std::vector<std::string> ranked(const ColorCounts& counts) {
  std::vector<std::string> colors;
  for (const uint32_t rgb : counts.most_frequent(max_colors)) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
    colors.emplace_back(text);
  }
  return colors;
}

}  // namespace

std::vector<std::string> collect_design(std::string_view style_text) {
  ColorCounts counts;
  for_each_hex_color(style_text, [&](std::string_view digits) { count_color(digits, counts); });
  return ranked(counts);
}

std::vector<std::string> collect_design(std::span<const std::string_view> style_pieces) {
  ColorCounts counts;
  for (size_t piece = 0; piece < style_pieces.size(); ++piece) {
    const std::string_view text = style_pieces[piece];
    for (size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at + 1)) {
      if (text.size() - at >= hex_color_reach) {
        if (const auto digits = hex_color_at(text, at)) count_color(*digits, counts);
        continue;
      }
      // Near the end of a piece the colour reads on into the pieces after it.
      std::string reach(text.substr(at));
      for (size_t next = piece + 1; next < style_pieces.size() && reach.size() < hex_color_reach; ++next) {
        reach.append(style_pieces[next].substr(0, hex_color_reach - reach.size()));
      }
      if (const auto digits = hex_color_at(reach, 0)) count_color(*digits, counts);
    }
  }
  return ranked(counts);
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
    // Read in place: a value may run on for megabytes, and only a short one is kept.
    const std::string_view name = trim_white_space(trim_quotes(trim_white_space(value.substr(0, value.find(',')))));
    if (name.empty() || name.size() > max_font_bytes) return true;
    const std::string lowered = to_lower_unicode(name);
    for (const std::string_view prefix : skipped_font_prefixes) {
      if (lowered.starts_with(prefix)) return true;
    }
    push_unique(fonts, std::string(name), max_fonts);
    return has_room();
  });
  return fonts;
}

}  // namespace welm::site
