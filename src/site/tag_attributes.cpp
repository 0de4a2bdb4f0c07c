#include "site/tag_attributes.h"

#include "lib/unicode_text.h"
#include "site/page_patterns.h"

namespace welm::site {

namespace {

// The length of the character at `at` when it may stand in an attribute name,
// else 0: ASCII letters, ":" and "-", and the two characters that match a
// letter when case is ignored, the Kelvin sign (k) and the long s.
size_t name_char_length(std::string_view tag, size_t at) {
  const auto byte = [&](size_t i) -> unsigned char {
    return at + i < tag.size() ? static_cast<unsigned char>(tag[at + i]) : 0;
  };
  const unsigned char lead = byte(0);
  if ((lead >= 'a' && lead <= 'z') || (lead >= 'A' && lead <= 'Z') || lead == ':' || lead == '-') return 1;
  if (lead == 0xC5 && byte(1) == 0xBF) return 2;                      // U+017F
  if (lead == 0xE2 && byte(1) == 0x84 && byte(2) == 0xAA) return 3;  // U+212A
  return 0;
}

size_t skip_white_space(std::string_view tag, size_t at) {
  while (at < tag.size()) {
    const char32_t c = code_point_at(tag, at);
    if (!is_white_space(c)) break;
    at += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;  // white space lies below U+10000
  }
  return at;
}

// The attribute pattern's matches found by hand, for well-formed text: a
// tag is read for every image and meta tag of a page, and a search with
// groups for each attribute cost more than the rest of the page together.
// At each run of name characters the pattern either matches from the run's
// start or nowhere in the run, and the search then goes on behind the run.
AttributeMap read_attributes(std::string_view tag) {
  AttributeMap attributes;
  size_t at = 0;
  while (at < tag.size()) {
    if (name_char_length(tag, at) == 0) {
      ++at;
      continue;
    }
    const size_t name_begin = at;
    size_t name_end = at;
    for (size_t length; (length = name_char_length(tag, name_end)) != 0;) name_end += length;
    at = name_end;
    size_t value = skip_white_space(tag, name_end);
    if (value >= tag.size() || tag[value] != '=') continue;
    value = skip_white_space(tag, value + 1);
    if (value >= tag.size() || (tag[value] != '"' && tag[value] != '\'')) continue;
    const size_t close = tag.find(tag[value], value + 1);
    if (close == std::string_view::npos) continue;
    attributes[to_lower_unicode(tag.substr(name_begin, name_end - name_begin))] =
        std::string(tag.substr(value + 1, close - value - 1));
    at = close + 1;
  }
  return attributes;
}

}  // namespace

AttributeMap tag_attrs(std::string_view tag) {
  // Broken bytes are left to the pattern, which decides alone what it matches.
  if (is_valid_utf8(tag)) return read_attributes(tag);
  return detail::tag_attrs_by_pattern(tag);
}

const std::string* attribute(const AttributeMap& attributes, const std::string& key) {
  const auto found = attributes.find(key);
  return found == attributes.end() ? nullptr : &found->second;
}

namespace detail {
AttributeMap tag_attrs_by_pattern(std::string_view tag) {
  AttributeMap attributes;
  for_each_match(attr_re(), tag, [&](const Match& match) {
    const auto value = match.group(2) ? match.group(2) : match.group(3);
    attributes[to_lower_unicode(*match.group(1))] = std::string(value.value_or(std::string_view()));
  });
  return attributes;
}
}  // namespace detail

}  // namespace welm::site
