#pragma once
// The fixed patterns with which a page, its text and its style text are read.
// Each is compiled once, on first use, and then shared read-only by every
// analysis; RE2 keeps each search linear in the text, whatever it holds.
#include <re2/re2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// How many matches the searches of this thread have found so far. A scan
// that stops once its list is full finds only the first few matches of a
// long page: tests read it to see that the scan did stop.
size_t matches_found_on_this_thread();

// What a search reports: every group, or the whole match alone. The whole
// match needs no capture pass, which over a long match (a style element of
// many megabytes) costs far more than finding it.
enum class Groups { all, whole_only };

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
  friend Match with_groups(const RE2&, std::string_view, const Match&);
  std::optional<std::string_view> groups_[max_groups];
};

// Every match from left to right, without overlap.
class Matches {
 public:
  Matches(const RE2& re, std::string_view text, Groups groups = Groups::all);
  // The next match, or none at the end.
  std::optional<Match> next();

 private:
  const RE2& re_;
  std::string_view text_;
  int count_;
  size_t at_ = 0;
};

// A callback that returns a bool ends the scan by returning false: once its
// list is full, the rest of a large page is not read.
template <class F>
void for_each_match(const RE2& re, std::string_view text, F&& on_match, Groups groups = Groups::all) {
  Matches matches(re, text, groups);
  while (auto match = matches.next()) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, const Match&>, bool>) {
      if (!on_match(*match)) return;
    } else {
      on_match(*match);
    }
  }
}

// The same, with the whole match alone.
template <class F>
void for_each_whole_match(const RE2& re, std::string_view text, F&& on_match) {
  for_each_match(re, text, std::forward<F>(on_match), Groups::whole_only);
}

std::optional<Match> first_match(const RE2& re, std::string_view text, Groups groups = Groups::all);

// `match`, found in `text` with its whole match alone, with its groups: the
// capture pass then runs only for the matches whose groups are read.
Match with_groups(const RE2& re, std::string_view text, const Match& match);

// The inner markup of a whole element match of the title, heading, nav,
// paragraph or style block pattern: the text between the end of its opening
// tag (the first ">": neither the name nor "[^>]*" holds one) and the start
// of its closing tag (the last "<": the closing tag holds one, at its start).
std::string_view inner_markup(std::string_view element);

// The text with every match replaced by one space.
std::string replace_with_space(const RE2& re, std::string_view text);
// The same, or none when nothing matches: the caller can then keep reading
// the text itself instead of a copy.
std::optional<std::string> replace_any_with_space(const RE2& re, std::string_view text);

// The digits of the colour that begins at the "#" at `at`: "#", then six
// hexadecimal digits or else three, ending a word; none when no such follow.
std::optional<std::string_view> hex_color_at(std::string_view text, size_t at);
// How many bytes from its "#" on decide a colour: six digits and the
// character behind them, which is at most four bytes long.
inline constexpr size_t hex_color_reach = 1 + 6 + 4;

// The digits of every such colour from left to right.
template <class F>
void for_each_hex_color(std::string_view text, F&& on_digits);
// The first phone number: "+49", or a "0" that begins a word, then the area
// code and groups of digits behind separators.
std::optional<std::string_view> find_phone(std::string_view text);

template <class F>
void for_each_hex_color(std::string_view text, F&& on_digits) {
  // Scanned by hand: a page of nothing but colours would otherwise cost one
  // pattern search per colour. A colour holds one "#" and nothing but digits
  // after it, so no match hides another "#": every "#" is tried.
  for (size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at + 1)) {
    if (const auto digits = hex_color_at(text, at)) on_digits(*digits);
  }
}

}  // namespace welm::site
