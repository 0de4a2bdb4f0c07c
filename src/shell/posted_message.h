#pragma once
// A message as the page posts it: one JSON text, or for a long one a part of
// it as the list [message, index, last, text]. A toolkit hands the posted
// value over in a neutral form; what it means is read here.
#include <array>
#include <string>
#include <variant>

#include "shell/message_parts.h"

namespace welm {

// A plain value of the page: a number, a truth value, a text, or something else.
using PlainValue = std::variant<std::monostate, double, bool, std::string>;

// The posted value: a text, a list (its first four items), or something else.
using PostedValue = std::variant<std::monostate, std::string, std::array<PlainValue, 4>>;

// A message as the page meant it: its whole text, one part of a long one, or
// neither (refused as an invalid message).
using IncomingMessage = std::variant<std::monostate, std::string, MessagePart>;

// A list is a part when its message and index are whole numbers from 0 to
// 2^53 - 1 (the page's exact integers), `last` a truth value and the part a text.
IncomingMessage read_posted_message(PostedValue value);

}  // namespace welm
