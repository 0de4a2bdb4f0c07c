#include "site/site_page_patterns.h"

#include <algorithm>
#include <utility>

#include "lib/unicode_text.h"

namespace welm::site {

namespace {

// Unicode white space, to stand inside a class: RE2's own \s is ASCII only.
#define WS "\\t-\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"

const RE2& compiled(const char* pattern) {
  RE2::Options options;
  options.set_log_errors(false);
  // Not freed: the pattern lives as long as the process.
  return *new RE2(pattern, options);
}

}  // namespace

#define PATTERN(function, text)                   \
  const RE2& function() {                         \
    static const RE2& re = compiled(text);        \
    return re;                                    \
  }

PATTERN(title_re, "(?is)<title[^>]*>(.*?)</title>")
PATTERN(meta_re, "(?is)<meta[" WS "][^>]*>")
PATTERN(attr_re, "(?is)([a-z:-]+)[" WS "]*=[" WS "]*(?:\"([^\"]*)\"|'([^']*)')")
PATTERN(heading_re, "(?is)<h([1-3])[^>]*>(.*?)</h[1-3]>")
PATTERN(nav_re, "(?is)<nav[^>]*>(.*?)</nav>")
PATTERN(anchor_re, "(?is)<a[" WS "][^>]*href[" WS "]*=[" WS "]*[\"']([^\"']+)[\"'][^>]*>(.*?)</a>")
PATTERN(paragraph_re, "(?is)<p[^>]*>(.*?)</p>")
PATTERN(tag_re, "(?s)<[^>]+>")
PATTERN(space_re, "[" WS "]+")
PATTERN(script_re, "(?is)<(script|style|noscript|svg)[^>]*>.*?</(script|style|noscript|svg)>")
PATTERN(img_re, "(?is)<img[" WS "][^>]*>")
PATTERN(font_family_re, "(?i)font-family[" WS "]*:[" WS "]*([^;}{]+)")
PATTERN(google_fonts_re, "(?i)fonts\\.googleapis\\.com/css2?\\?family=([^\"'&" WS ")]+)")
PATTERN(stylesheet_re, "(?is)<link[" WS "][^>]*rel[" WS "]*=[" WS "]*[\"']?stylesheet[^>]*>")
PATTERN(style_block_re, "(?is)<style[^>]*>(.*?)</style>")
PATTERN(hours_re, "(?i)\xC3\xB6" "ffnungszeiten")
PATTERN(footer_re, "(?i)(kontakt|copyright|\xC2\xA9|impressum|datenschutz|folgen sie|facebook|instagram)")

namespace {
bool ends_word(std::string_view text, size_t at) {
  if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) {
    // ASCII, the usual case after a colour: letters, digits and "_" are word characters.
    const char c = text[at];
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
  }
  return !is_word_char(code_point_at(text, at));
}
}  // namespace

std::optional<std::string_view> hex_color_at(std::string_view text, size_t at) {
  // Six digits are tried before three, each ending a word (checked here: RE2
  // knows only ASCII word boundaries); six that run on leave no room for three.
  const auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  size_t digits = 0;
  while (digits < 6 && at + 1 + digits < text.size() && is_hex(text[at + 1 + digits])) ++digits;
  const size_t taken = digits == 6 ? 6 : digits >= 3 ? 3 : 0;
  if (taken == 0 || !ends_word(text, at + 1 + taken)) return std::nullopt;
  return text.substr(at + 1, taken);
}

namespace {
// A phone number from where it starts; the word boundary before a leading
// "0" is checked by the caller.
PATTERN(phone_re, "(?:\\+49|0)[" WS "]?[1-9][0-9]{1,4}(?:[" WS "/\\-]{1,3}[0-9]{2,})+")
}  // namespace

#undef PATTERN
#undef WS

namespace {
thread_local size_t matches_found = 0;
}  // namespace

size_t matches_found_on_this_thread() { return matches_found; }

Matches::Matches(const RE2& re, std::string_view text, Groups groups)
    : re_(re),
      text_(text),
      count_(groups == Groups::whole_only ? 1 : std::min(re.NumberOfCapturingGroups() + 1, Match::max_groups)) {}

std::optional<Match> Matches::next() {
  if (at_ > text_.size()) return std::nullopt;
  const int count = count_;
  re2::StringPiece pieces[Match::max_groups];
  if (!re_.Match(re2::StringPiece(text_.data(), text_.size()), at_, text_.size(), RE2::UNANCHORED, pieces, count)) {
    at_ = text_.size() + 1;
    return std::nullopt;
  }
  Match match;
  for (int i = 0; i < count; ++i) {
    if (pieces[i].data() != nullptr) match.groups_[i] = std::string_view(pieces[i].data(), pieces[i].size());
  }
  const size_t end = match.end(text_);
  at_ = end > at_ ? end : at_ + 1;  // no pattern matches the empty text; stay safe if one did
  ++matches_found;
  return match;
}

std::optional<Match> first_match(const RE2& re, std::string_view text, Groups groups) {
  return Matches(re, text, groups).next();
}

Match with_groups(const RE2& re, std::string_view text, const Match& match) {
  const int count = std::min(re.NumberOfCapturingGroups() + 1, Match::max_groups);
  re2::StringPiece pieces[Match::max_groups];
  // Anchored at both ends of the match found: the same match, so the same groups.
  if (!re.Match(re2::StringPiece(text.data(), text.size()), match.begin(text), match.end(text), RE2::ANCHOR_BOTH,
                pieces, count)) {
    return match;
  }
  Match grouped;
  for (int i = 0; i < count; ++i) {
    if (pieces[i].data() != nullptr) grouped.groups_[i] = std::string_view(pieces[i].data(), pieces[i].size());
  }
  return grouped;
}

std::string_view inner_markup(std::string_view element) {
  const size_t open_end = element.find('>') + 1;
  return element.substr(open_end, element.rfind('<') - open_end);
}

std::optional<std::string> replace_any_with_space(const RE2& re, std::string_view text) {
  Matches matches(re, text, Groups::whole_only);
  auto match = matches.next();
  if (!match) return std::nullopt;
  std::string out;
  // No pattern matches the empty text, so the result is never longer: one
  // allocation instead of many for a large page.
  out.reserve(text.size());
  size_t copied = 0;
  for (; match; match = matches.next()) {
    out.append(text.substr(copied, match->begin(text) - copied));
    out.push_back(' ');
    copied = match->end(text);
  }
  out.append(text.substr(copied));
  return out;
}

std::string replace_with_space(const RE2& re, std::string_view text) {
  auto replaced = replace_any_with_space(re, text);
  return replaced ? std::move(*replaced) : std::string(text);
}

std::optional<std::string_view> find_phone(std::string_view text) {
  const re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece found;
  // Each start is tried anchored, so that a start refused for its boundary
  // never makes the search read the same digits again and again.
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '0') {
      if (is_word_char(code_point_before(text, at))) continue;
    } else if (text[at] != '+') {
      continue;
    }
    if (phone_re().Match(whole, at, text.size(), RE2::ANCHOR_START, &found, 1)) {
      return std::string_view(found.data(), found.size());
    }
  }
  return std::nullopt;
}

}  // namespace welm::site
