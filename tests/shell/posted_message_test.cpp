/*
 * Checks read_posted_message, which turns what the page posted into an IncomingMessage. What the
 * page posts is either a text or a four-item list of message number, index, last flag and text.
 * The result is a whole text, a MessagePart, or the invalid state.
 */
#include "shell/posted_message.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace welm {
namespace {

using Items = std::array<PlainValue, 4>;

// Renders a message as one line that can be compared: the text, the part's numbers and last flag,
// or invalid for anything else.
std::string described(const IncomingMessage& message) {
  if (const auto* text = std::get_if<std::string>(&message)) return "text " + *text;
  if (const auto* part = std::get_if<MessagePart>(&message)) {
    return "part " + std::to_string(part->message) + "/" + std::to_string(part->index) + (part->last ? " last " : " ") +
           part->text;
  }
  return "invalid";
}

// What the page posted, in a toolkit's neutral form, and the message it is.
TEST(PostedMessage, TextsAndPartsAndNeither) {
  const struct {
    const char* label;
    PostedValue posted;
    std::string message;
  } cases[] = {
      {"a whole message", std::string(R"({"kind":"invoke"})"), R"(text {"kind":"invoke"})"},
      {"an empty text", std::string(), "text "},
      {"a first part", Items{1.0, 0.0, false, std::string("{\"ki")}, "part 1/0 {\"ki"},
      {"a last part", Items{7.0, 3.0, true, std::string("}")}, "part 7/3 last }"},
      {"the largest exact number", Items{9007199254740991.0, 0.0, true, std::string("x")},
       "part 9007199254740991/0 last x"},
      {"a number past the exact ones", Items{9007199254740992.0, 0.0, true, std::string("x")}, "invalid"},
      {"a fraction", Items{1.5, 0.0, true, std::string("x")}, "invalid"},
      {"not a number", Items{std::numeric_limits<double>::quiet_NaN(), 0.0, true, std::string("x")}, "invalid"},
      {"a negative index", Items{1.0, -1.0, true, std::string("x")}, "invalid"},
      {"a number as text", Items{std::string("1"), 0.0, true, std::string("x")}, "invalid"},
      {"last not a truth value", Items{1.0, 0.0, 1.0, std::string("x")}, "invalid"},
      {"a part that is no text", Items{1.0, 0.0, true, 5.0}, "invalid"},
      {"a short list", Items{1.0, 0.0, true, std::monostate()}, "invalid"},
      {"neither", std::monostate(), "invalid"},
  };
  // Numbers must be whole, not NaN, and at most 2^53−1, the largest integer a double holds
  // exactly. Indexes must not be negative, last must be a truth value, and the text must be text;
  // otherwise the result is invalid.
  for (const auto& c : cases) {
    EXPECT_EQ(described(read_posted_message(c.posted)), c.message) << c.label;
  }
}

}  // namespace
}  // namespace welm
