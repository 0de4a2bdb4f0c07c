/*
 * Parses a bridge message without throwing, and keeps it only when it is a JSON object.
 */
#include "platform/page_message.h"

namespace welm {

std::optional<nlohmann::json> read_page_message(const std::string& text) {
  nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
  if (!body.is_object()) return std::nullopt;
  return body;
}

}  // namespace welm
