#include "site/tag_attributes.h"

#include "site/page_patterns.h"
#include "site/unicode_text.h"

namespace welm::site {

AttributeMap tag_attrs(std::string_view tag) {
  AttributeMap attributes;
  for_each_match(attr_re(), tag, [&](const Match& match) {
    const auto value = match.group(2) ? match.group(2) : match.group(3);
    attributes[lower_case(*match.group(1))] = std::string(value.value_or(std::string_view()));
  });
  return attributes;
}

const std::string* attribute(const AttributeMap& attributes, const std::string& key) {
  const auto found = attributes.find(key);
  return found == attributes.end() ? nullptr : &found->second;
}

}  // namespace welm::site
