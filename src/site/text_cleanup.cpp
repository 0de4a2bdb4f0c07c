#include "site/text_cleanup.h"

#include <array>
#include <utility>

#include "lib/unicode_text.h"
#include "site/site_page_patterns.h"

namespace welm::site {

namespace {

// In this order; every row sees what the rows before it decoded.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> entities{{
    {"&nbsp;", " "},
    {"&amp;", "&"},
    {"&quot;", "\""},
    {"&#39;", "'"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&auml;", "\xC3\xA4"},
    {"&ouml;", "\xC3\xB6"},
    {"&uuml;", "\xC3\xBC"},
    {"&Auml;", "\xC3\x84"},
    {"&Ouml;", "\xC3\x96"},
    {"&Uuml;", "\xC3\x9C"},
    {"&szlig;", "\xC3\x9F"},
}};
constexpr std::string_view nbsp = entities[0].first;
constexpr std::string_view amp = entities[1].first;
constexpr size_t first_later_row = 2;

void replace_every(std::string& text, std::string_view what, std::string_view with) {
  size_t at = text.find(what);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (; at != std::string::npos; at = text.find(what, copied)) {
    out.append(text, copied, at - copied);
    out.append(with);
    copied = at + what.size();
  }
  out.append(text, copied);
  text = std::move(out);
}

// The length of the white-space character at `at` in well-formed UTF-8, or 0.
size_t white_space_length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) -> unsigned char {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  const unsigned char lead = byte(0);
  if (lead == ' ' || (lead >= 0x09 && lead <= 0x0D)) return 1;
  switch (lead) {
    case 0xC2: return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;                           // U+0085, U+00A0
    case 0xE1: return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;                           // U+1680
    case 0xE2:
      if (byte(1) == 0x80) {
        const unsigned char last = byte(2);
        return (last >= 0x80 && last <= 0x8A) || last == 0xA8 || last == 0xA9 || last == 0xAF ? 3 : 0;
      }
      return byte(1) == 0x81 && byte(2) == 0x9F ? 3 : 0;                                    // U+205F
    case 0xE3: return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;                           // U+3000
    default: return 0;
  }
}

// A byte at which something other than plain copying may begin.
bool is_special(unsigned char byte) {
  return byte == '<' || byte == '&' || byte == ' ' || (byte >= 0x09 && byte <= 0x0D) || byte == 0xC2 ||
         (byte >= 0xE1 && byte <= 0xE3);
}

// What the clean text can hold at most: the bytes outside the tags and one
// for each tag, found the way the clean-up finds its tags. Reserved at once,
// a page that is one huge tag reserves no page of room.
size_t most_clean_bytes(std::string_view fragment) {
  size_t bytes = 0;
  size_t at = 0;
  for (;;) {
    const size_t open = fragment.find('<', at);
    if (open == std::string_view::npos || open + 1 >= fragment.size()) break;
    if (fragment[open + 1] == '>') {  // "<>" is no tag
      bytes += open + 2 - at;
      at = open + 2;
      continue;
    }
    const size_t close = fragment.find('>', open + 2);
    if (close == std::string_view::npos) break;
    bytes += open - at + 1;
    at = close + 1;
  }
  return bytes + fragment.size() - at;
}

// The same steps in one pass and one copy, which a whole page needs. The
// passes cannot disturb one another anywhere but at "&amp;": a tag becomes a
// space and no entity holds one; every entity runs from an "&" to the next
// ";" and holds neither in between, so no two overlap; and no row but the
// second writes an "&", so only the "&" that it writes can begin another
// entity, of a later row.
std::string clean_well_formed(std::string_view fragment) {
  std::string out;
  out.reserve(most_clean_bytes(fragment));
  bool space_pending = false;  // white space folds into one space, dropped at both ends
  const auto put = [&](std::string_view characters) {
    if (space_pending && !out.empty()) out.push_back(' ');
    space_pending = false;
    out.append(characters);
  };
  bool tags_ahead = true;  // false once no ">" is left to close a tag
  size_t at = 0;
  while (at < fragment.size()) {
    const char byte = fragment[at];
    if (byte == '<') {
      // A "<", one or more characters other than ">", the first ">" after them.
      if (tags_ahead && at + 1 < fragment.size() && fragment[at + 1] != '>') {
        const size_t close = fragment.find('>', at + 2);
        if (close != std::string_view::npos) {
          space_pending = true;
          at = close + 1;
          continue;
        }
        tags_ahead = false;
      }
      put("<");
      ++at;
    } else if (byte == '&') {
      const std::string_view rest = fragment.substr(at);
      if (rest.starts_with(nbsp)) {
        space_pending = true;
        at += nbsp.size();
        continue;
      }
      // After "&amp;" its "&" may begin an entity of a later row.
      const size_t ampersand = rest.starts_with(amp) ? amp.size() : 1;
      const std::string_view after = rest.substr(ampersand);
      std::string_view decoded = "&";
      size_t taken = ampersand;
      for (size_t row = first_later_row; row < entities.size(); ++row) {
        const auto& [entity, character] = entities[row];
        if (after.starts_with(entity.substr(1))) {
          decoded = character;
          taken = ampersand + entity.size() - 1;
          break;
        }
      }
      put(decoded);
      at += taken;
    } else if (const size_t white = white_space_length(fragment, at)) {
      space_pending = true;
      at += white;
    } else {
      size_t end = at + 1;
      while (end < fragment.size() && !is_special(static_cast<unsigned char>(fragment[end]))) ++end;
      put(fragment.substr(at, end - at));
      at = end;
    }
  }
  return out;
}

}  // namespace

std::string clean_text(std::string_view fragment) {
  // Broken bytes are left to the patterns, which decide alone what they match.
  return is_valid_utf8(fragment) ? clean_well_formed(fragment) : detail::clean_text_in_steps(fragment);
}

namespace detail {
std::string clean_text_in_steps(std::string_view fragment) {
  std::string text = replace_with_space(tag_re(), fragment);
  for (const auto& [entity, character] : entities) replace_every(text, entity, character);
  text = replace_with_space(space_re(), text);
  return std::string(trim_white_space(text));
}
}  // namespace detail

}  // namespace welm::site
