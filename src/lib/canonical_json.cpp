#include "lib/canonical_json.h"

#include <simdjson.h>

#include <string_view>

#include "lib/file_io.h"

namespace welm {

// A data file's text leaves the parser room to read ahead: it is not copied for it.
static_assert(simdjson::SIMDJSON_PADDING <= read_ahead_room);

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Every object's keys ascending and unique, and no more than `levels` levels
// of objects and lists; the walk goes no deeper than that.
bool sorted_within(element node, int levels) {
  const element_type type = node.type();
  if (type != element_type::OBJECT && type != element_type::ARRAY) return true;
  if (levels == 0) return false;
  if (type == element_type::ARRAY) {
    for (const element child : simdjson::dom::array(node)) {
      if (!sorted_within(child, levels - 1)) return false;
    }
    return true;
  }
  std::string_view previous;
  bool first = true;
  for (const auto field : simdjson::dom::object(node)) {
    // Compared as bytes, as the tree orders its keys.
    if (!first && !(previous < field.key)) return false;
    first = false;
    previous = field.key;
    if (!sorted_within(field.value, levels - 1)) return false;
  }
  return true;
}

// In compact text an integer "-0" ends at a comma or a closing bracket. A
// text that holds the same letters is only sent the tree's road.
bool has_negative_zero_integer(std::string_view compact) {
  for (size_t at = compact.find("-0"); at != std::string_view::npos; at = compact.find("-0", at + 2)) {
    const size_t next = at + 2;
    if (next < compact.size() && std::string_view(",}]").find(compact[next]) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> compact_canonical_object(const std::string& text, int depth_limit) {
  // Newer parsers skip a byte-order mark by themselves; a stored file must not have one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // Kept by the thread that loads (the data file's writer): a parser made anew
  // for every load took its buffers, several times the file's size, fresh from
  // the system each time, and touching them cost more than the check itself.
  thread_local simdjson::dom::parser parser;
  element root;
  // Checks the UTF-8 of the whole text, the grammar, and each number's range.
  if (parser.parse(text).get(root) != simdjson::SUCCESS) return std::nullopt;
  if (root.type() != element_type::OBJECT || !sorted_within(root, depth_limit)) return std::nullopt;
  std::string compact(text.size(), '\0');
  size_t length = 0;
  if (simdjson::minify(text.data(), text.size(), compact.data(), length) != simdjson::SUCCESS) return std::nullopt;
  compact.resize(length);
  if (has_negative_zero_integer(compact)) return std::nullopt;
  return compact;
}

}  // namespace welm
