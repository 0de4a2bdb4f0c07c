/*
 * One tag's text as a view into `tags`, valid only while `tags` stays unchanged.
 */
#include "osm/map_tags.h"

namespace welm {

std::string_view tag_text(const nlohmann::json& tags, std::string_view key) {
  if (!tags.is_object()) return {};
  const auto it = tags.find(key);
  if (it == tags.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

}  // namespace welm
