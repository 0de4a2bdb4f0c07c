/*
 * Exercises MessageParts, which joins the numbered parts of several interleaved messages into
 * whole texts. add takes a message number, a part index, a last flag and the part's text, and
 * answers more, whole or refused; on whole it writes the joined text into its out parameter. Parts
 * must come at index 0, then 1, 2 and so on, and any other index refuses the part and drops that
 * message. Limits on open messages and on held bytes refuse new parts until a message finishes or
 * clear empties everything.
 */
#include "shell/message_parts.h"

#include <gtest/gtest.h>

namespace welm {
namespace {

using Outcome = MessageParts::Outcome;

TEST(MessageParts, PutsPartsTogetherInOrderAndKeepsMessagesApart) {
  MessageParts parts;
  std::string text;
  EXPECT_EQ(parts.add(1, 0, false, "{\"a\":", text), Outcome::more);
  EXPECT_EQ(parts.add(2, 0, false, "[1,", text), Outcome::more);
  EXPECT_EQ(parts.add(1, 1, false, "\"x", text), Outcome::more);
  // Message 2 finishes first although message 1 began earlier: its text becomes "[1," followed by
  // "2]", while message 1's two parts stay held.
  EXPECT_EQ(parts.add(2, 1, true, "2]", text), Outcome::whole);
  EXPECT_EQ(text, "[1,2]");
  EXPECT_EQ(parts.add(1, 2, true, "y\"}", text), Outcome::whole);
  EXPECT_EQ(text, "{\"a\":\"xy\"}");
  // A message of one part is whole at once.
  EXPECT_EQ(parts.add(3, 0, true, "{}", text), Outcome::whole);
  EXPECT_EQ(text, "{}");
}

TEST(MessageParts, RefusesPartsOutOfOrderAndDropsTheirMessage) {
  struct Case {
    const char* what;
    int64_t index;
  };
  // Each case opens message 5 at index 0 and then sends some index other than 1.
  for (const Case& c : {Case{"a part skipped", 2}, Case{"a part from further on", 3}, Case{"a negative index", -1}}) {
    MessageParts parts;
    std::string text;
    ASSERT_EQ(parts.add(5, 0, false, "[", text), Outcome::more) << c.what;
    EXPECT_EQ(parts.add(5, c.index, false, "1", text), Outcome::refused) << c.what;
    // The message is gone: its next part is refused too.
    EXPECT_EQ(parts.add(5, 1, true, "]", text), Outcome::refused) << c.what;
  }
  MessageParts parts;
  std::string text;
  EXPECT_EQ(parts.add(9, 1, true, "]", text), Outcome::refused) << "a message that never started";
}

TEST(MessageParts, AMessageStartedAgainReplacesTheOldOne) {
  MessageParts parts;
  std::string text;
  ASSERT_EQ(parts.add(1, 0, false, "stale", text), Outcome::more);
  ASSERT_EQ(parts.add(1, 0, false, "[", text), Outcome::more);
  EXPECT_EQ(parts.add(1, 1, true, "]", text), Outcome::whole);
  EXPECT_EQ(text, "[]");
}

TEST(MessageParts, BoundsWhatIsHeldOpen) {
  MessageParts parts;
  std::string text;
  for (int64_t m = 0; m < static_cast<int64_t>(MessageParts::max_open_messages); ++m) {
    ASSERT_EQ(parts.add(m, 0, false, "[", text), Outcome::more);
  }
  EXPECT_EQ(parts.add(100, 0, false, "[", text), Outcome::refused);
  // Finishing one makes room again.
  ASSERT_EQ(parts.add(0, 1, true, "]", text), Outcome::whole);
  EXPECT_EQ(parts.add(100, 0, false, "[", text), Outcome::more);

  // Here the constructor's argument bounds the bytes held across all open messages: two 32-byte
  // halves fill the 64, so even one more byte is refused.
  MessageParts big(64);
  const std::string half(32, 'x');
  ASSERT_EQ(big.add(1, 0, false, half, text), Outcome::more);
  ASSERT_EQ(big.add(2, 0, false, half, text), Outcome::more);
  EXPECT_EQ(big.add(3, 0, false, "x", text), Outcome::refused);
  // The bytes of a finished message are given back.
  ASSERT_EQ(big.add(1, 1, true, "", text), Outcome::whole);
  EXPECT_EQ(text.size(), half.size());
  // Message 3, refused before, can start anew at index 0 once the bytes are free.
  EXPECT_EQ(big.add(3, 0, true, half, text), Outcome::whole);
}

TEST(MessageParts, ClearDropsEverythingOpen) {
  MessageParts parts;
  std::string text;
  ASSERT_EQ(parts.add(1, 0, false, "[", text), Outcome::more);
  parts.clear();
  EXPECT_EQ(parts.add(1, 1, true, "]", text), Outcome::refused);
}

}  // namespace
}  // namespace welm
