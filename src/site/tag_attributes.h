#pragma once
// The quoted attributes of one tag, read in place.
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace welm::site {

// One quoted attribute as the tag writes it: name and value are parts of the tag.
struct Attribute {
  std::string_view name;   // as written; `name_is` compares it lower-cased
  std::string_view value;  // between the quotes, as written
};

// Each quoted attribute of the tag, from left to right. Unquoted values and
// attributes without a value are not read.
void tag_attrs(std::string_view tag, const std::function<void(const Attribute&)>& on_attribute);

// Whether the name, lower-cased, is `key` (lower-case ASCII), found without
// building the lower-cased name.
bool name_is(std::string_view name, std::string_view key);

// The values of the few attributes a caller looks up, of two with one name
// (in any letter case) the later. The values are parts of the tag, and
// nothing else of it is kept: neither a value of megabytes nor a tag of a
// million attributes costs memory.
class TagAttributes {
 public:
  static constexpr size_t max_keys = 4;
  // `keys` are lower-case, at most `max_keys`.
  TagAttributes(std::string_view tag, std::initializer_list<std::string_view> keys);
  // The value of `key`, one of the keys asked for; none when the tag has no such attribute.
  std::optional<std::string_view> operator[](std::string_view key) const;

 private:
  std::array<std::string_view, max_keys> keys_{};
  std::array<std::optional<std::string_view>, max_keys> values_{};
  size_t count_ = 0;
};

namespace detail {
// The attributes read with the attribute pattern: what `tag_attrs` does with
// text that is not well-formed UTF-8, and what it must equal.
void tag_attrs_by_pattern(std::string_view tag, const std::function<void(const Attribute&)>& on_attribute);
}  // namespace detail

}  // namespace welm::site
