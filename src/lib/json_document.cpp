#include "lib/json_document.h"

namespace welm {

using nlohmann::json;

std::optional<json> parse_json_document(std::string_view text) {
  // The reader would skip a byte-order mark by itself; a stored file or a
  // version file must not have one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // The reader stops at a NUL byte as if the text ended there; valid JSON has none.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  bool too_deep = false;
  const json::parser_callback_t watch_depth = [&too_deep](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= max_json_depth)
      too_deep = true;
    return true;
  };
  // The reader checks UTF-8 inside strings; any other non-ASCII byte is a syntax error.
  json value = json::parse(text, watch_depth, /*allow_exceptions=*/false);
  if (value.is_discarded() || too_deep) return std::nullopt;
  return value;
}

}  // namespace welm
