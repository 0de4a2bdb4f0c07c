/*
 * Turns the toolkit's neutral posted value into a message. A text passes through unchanged. A list
 * becomes a part only when all four items have the right kind. Anything else becomes monostate.
 */
#include "shell/posted_message.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace welm {

namespace {

std::optional<int64_t> whole_number(const PlainValue& value) {
  const double* number = std::get_if<double>(&value);
  // The negated range test also rejects NaN, and the floor test rejects fractions such as 2.5.
  if (!number || !(*number >= 0 && *number <= 9007199254740991.0) || std::floor(*number) != *number) {
    return std::nullopt;
  }
  return static_cast<int64_t>(*number);
}

}  // namespace

IncomingMessage read_posted_message(PostedValue value) {
  if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
  auto* list = std::get_if<std::array<PlainValue, 4>>(&value);
  if (!list) return std::monostate();
  const auto message = whole_number((*list)[0]);
  const auto index = whole_number((*list)[1]);
  const bool* last = std::get_if<bool>(&(*list)[2]);
  auto* text = std::get_if<std::string>(&(*list)[3]);
  if (!message || !index || !last || !text) return std::monostate();
  return MessagePart{*message, *index, *last, std::move(*text)};
}

}  // namespace welm
