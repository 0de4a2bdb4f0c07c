#pragma once
// The quoted attributes of one tag.
#include <string>
#include <string_view>
#include <unordered_map>

namespace welm::site {

// Lower-cased attribute name to its value as written between the quotes;
// of two attributes with one name the later wins. Unquoted values and
// attributes without a value are not read.
using AttributeMap = std::unordered_map<std::string, std::string>;
AttributeMap tag_attrs(std::string_view tag);

namespace detail {
// The attributes read with the attribute pattern: what `tag_attrs` does with
// text that is not well-formed UTF-8, and what it must equal.
AttributeMap tag_attrs_by_pattern(std::string_view tag);
}  // namespace detail

// The value of `key`, or none.
const std::string* attribute(const AttributeMap& attributes, const std::string& key);

}  // namespace welm::site
