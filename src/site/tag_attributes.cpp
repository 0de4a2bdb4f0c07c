#include "site/tag_attributes.h"

#include "lib/ascii_text.h"
#include "lib/unicode_text.h"
#include "site/site_page_patterns.h"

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
void read_attributes(std::string_view tag, const std::function<void(const Attribute&)>& on_attribute) {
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
    on_attribute({tag.substr(name_begin, name_end - name_begin), tag.substr(value + 1, close - value - 1)});
    at = close + 1;
  }
}

}  // namespace

void tag_attrs(std::string_view tag, const std::function<void(const Attribute&)>& on_attribute) {
  // Broken bytes are left to the pattern, which decides alone what it matches.
  if (is_valid_utf8(tag)) {
    read_attributes(tag, on_attribute);
  } else {
    detail::tag_attrs_by_pattern(tag, on_attribute);
  }
}

bool name_is(std::string_view name, std::string_view key) {
  // A name holds ASCII letters, ":", "-", the long s, which stays what it
  // is, and the Kelvin sign, which lower-cases to k.
  constexpr std::string_view kelvin = "\xE2\x84\xAA";
  size_t at = 0;
  for (const char wanted : key) {
    if (name.substr(at).starts_with(kelvin)) {
      if (wanted != 'k') return false;
      at += kelvin.size();
    } else if (at < name.size() && to_lower_ascii(name[at]) == wanted) {
      ++at;
    } else {
      return false;
    }
  }
  return at == name.size();
}

TagAttributes::TagAttributes(std::string_view tag, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (count_ < max_keys) keys_[count_++] = key;
  }
  tag_attrs(tag, [this](const Attribute& attribute) {
    for (size_t i = 0; i < count_; ++i) {
      if (name_is(attribute.name, keys_[i])) values_[i] = attribute.value;
    }
  });
}

std::optional<std::string_view> TagAttributes::operator[](std::string_view key) const {
  for (size_t i = 0; i < count_; ++i) {
    if (keys_[i] == key) return values_[i];
  }
  return std::nullopt;
}

namespace detail {
void tag_attrs_by_pattern(std::string_view tag, const std::function<void(const Attribute&)>& on_attribute) {
  for_each_match(attr_re(), tag, [&](const Match& match) {
    const auto value = match.group(2) ? match.group(2) : match.group(3);
    on_attribute({*match.group(1), value.value_or(std::string_view())});
  });
}
}  // namespace detail

}  // namespace welm::site
