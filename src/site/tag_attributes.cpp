#include "site/tag_attributes.h"

#include "lib/unicode_text.h"
#include "site/page_patterns.h"

namespace welm::site {

AttributeMap tag_attrs(std::string_view tag) {
  AttributeMap attributes;
  for_each_match(attr_re(), tag, [&](const Match& match) {
    const auto value = match.group(2) ? match.group(2) : match.group(3);
    attributes[to_lower_unicode(*match.group(1))] = std::string(value.value_or(std::string_view()));
  });
  return attributes;
}

const std::string* attribute(const AttributeMap& attributes, const std::string& key) {
  const auto found = attributes.find(key);
  return found == attributes.end() ? nullptr : &found->second;
}

}  // namespace welm::site
