#pragma once
// The fixed patterns with which a page, its text and its style text are read.
// Each is compiled once, on first use, and then shared read-only by every
// analysis; RE2 keeps each search linear in the text, whatever it holds.
#include <re2/re2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace welm::site {

const RE2& title_re();
const RE2& meta_re();
const RE2& attr_re();
const RE2& heading_re();
const RE2& nav_re();
const RE2& anchor_re();
const RE2& paragraph_re();
const RE2& tag_re();
const RE2& space_re();
const RE2& script_re();
const RE2& img_re();
const RE2& font_family_re();
const RE2& google_fonts_re();
const RE2& stylesheet_re();
const RE2& style_block_re();
const RE2& hours_re();
const RE2& footer_re();

// The host of the Google Fonts style sheets.
inline constexpr std::string_view google_fonts_host = "fonts.googleapis.com";

// One match: group 0 is the whole match; a group that took no part is none.
class Match {
 public:
  static constexpr int max_groups = 4;
  std::string_view whole() const { return *groups_[0]; }
  std::optional<std::string_view> group(int index) const { return groups_[index]; }
  size_t begin(std::string_view text) const { return static_cast<size_t>(whole().data() - text.data()); }
  size_t end(std::string_view text) const { return begin(text) + whole().size(); }

 private:
  friend class Matches;
  friend std::optional<Match> first_match(const RE2&, std::string_view);
  std::optional<std::string_view> groups_[max_groups];
};

// Every match from left to right, without overlap.
class Matches {
 public:
  Matches(const RE2& re, std::string_view text) : re_(re), text_(text) {}
  // The next match, or none at the end.
  std::optional<Match> next();

 private:
  const RE2& re_;
  std::string_view text_;
  size_t at_ = 0;
};

template <class F>
void for_each_match(const RE2& re, std::string_view text, F&& on_match) {
  Matches matches(re, text);
  while (auto match = matches.next()) on_match(*match);
}

std::optional<Match> first_match(const RE2& re, std::string_view text);

// The text with every match replaced by one space.
std::string replace_with_space(const RE2& re, std::string_view text);

// "#" and six or three hexadecimal digits that end a word: the digits of
// every such colour from left to right.
template <class F>
void for_each_hex_color(std::string_view text, F&& on_digits);
// The first phone number: "+49", or a "0" that begins a word, then the area
// code and groups of digits behind separators.
std::optional<std::string_view> find_phone(std::string_view text);

namespace detail {
const RE2& hex_color_re();
bool ends_word(std::string_view text, size_t at);
}  // namespace detail

template <class F>
void for_each_hex_color(std::string_view text, F&& on_digits) {
  // RE2 knows only ASCII word boundaries, so the end of the word is checked here.
  const re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece groups[2];
  size_t at = 0;
  while (at < text.size() &&
         detail::hex_color_re().Match(whole, at, text.size(), RE2::UNANCHORED, groups, 2)) {
    const auto begin = static_cast<size_t>(groups[0].data() - text.data());
    const size_t end = begin + groups[0].size();
    if (detail::ends_word(text, end)) {
      on_digits(std::string_view(groups[1].data(), groups[1].size()));
      at = end;
    } else {
      at = begin + 1;  // six digits that run on leave no room for three either
    }
  }
}

}  // namespace welm::site
