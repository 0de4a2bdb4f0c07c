#include "lib/json_document.h"

#include <vector>

namespace welm {

using nlohmann::json;

namespace {

// The reader's own value builder, stopped at the first level past the limit.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  DepthLimitedBuilder(json& target, int depth_limit)
      : json_sax_dom_parser(target, /*allow_exceptions=*/false), depth_limit_(depth_limit) {}

  bool start_object(std::size_t size) { return enter() && json_sax_dom_parser::start_object(size); }
  bool start_array(std::size_t size) { return enter() && json_sax_dom_parser::start_array(size); }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }
  bool too_deep() const { return too_deep_; }

 private:
  bool enter() {
    if (++depth_ <= depth_limit_) return true;
    too_deep_ = true;
    return false;
  }

  int depth_limit_;
  int depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace

Result<json, JsonReadError> read_json_text(std::string_view text, int depth_limit) {
  // The reader would skip a byte-order mark by itself; a stored file or a
  // version file must not have one.
  if (text.starts_with("\xEF\xBB\xBF")) return fail(JsonReadError::invalid);
  // The reader stops at a NUL byte as if the text ended there; valid JSON has none.
  if (text.find('\0') != std::string_view::npos) return fail(JsonReadError::invalid);
  json value;
  DepthLimitedBuilder builder(value, depth_limit);
  // The reader checks UTF-8 inside strings; any other non-ASCII byte is a syntax error.
  const bool complete = json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true);
  if (builder.too_deep()) return fail(JsonReadError::too_deep);
  if (!complete || builder.is_errored()) return fail(JsonReadError::invalid);
  return value;
}

std::optional<json> parse_json_document(std::string_view text) {
  auto value = read_json_text(text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

bool json_depth_within(const json& value, int depth_limit) {
  // Walked with a list of its own, so that no value can overrun the stack.
  std::vector<std::pair<const json*, int>> pending{{&value, 1}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth > depth_limit) return false;
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return true;
}

}  // namespace welm
