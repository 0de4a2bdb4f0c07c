#include "shell/page_answers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/bridge_script.h"
#include "shell/fake_page_view.h"

namespace welm {
namespace {

using test::FakePageView;
using Texts = std::vector<std::string>;

// One message on its way back, with the replies the toolkit returned to it.
struct Message {
  explicit Message(std::shared_ptr<FakePageView> view)
      : reply(std::make_shared<PageReply>(view, [this](std::string text) { replies.push_back(std::move(text)); })) {}
  Texts replies;
  std::shared_ptr<PageReply> reply;
};

class PageAnswersTest : public ::testing::Test {
 protected:
  // What the responders post as they are let go (the reply they hold) runs,
  // as the main loop runs it: left in the queue, it would hold the view.
  void TearDown() override { view_->run_main(); }

  std::shared_ptr<FakePageView> view_ = std::make_shared<FakePageView>();
};

// Given while the message is handled, an answer is the message's reply;
// given later, the reply announces it by number and a page function brings it.
TEST_F(PageAnswersTest, TheReplyOrALaterAnswerByNumber) {
  Message now(view_);
  now.reply->responder()->answer(true, R"({"name":"Bäcker"})");
  view_->run_main();
  now.reply->end_handling();
  EXPECT_EQ(now.replies, Texts({R"({"ok":{"name":"B\u00e4cker"}})"}));

  Message refused(view_);
  refused.reply->refuse("Ungültige Nachricht");
  refused.reply->end_handling();
  EXPECT_EQ(refused.replies, Texts({R"({"err":"Ung\u00fcltige Nachricht"})"}));

  Message first(view_);
  Message second(view_);
  auto first_answers = first.reply->responder();
  auto second_answers = second.reply->responder();
  first.reply->end_handling();
  second.reply->end_handling();
  ASSERT_EQ(first.replies.size(), 1u);
  ASSERT_EQ(second.replies.size(), 1u);
  const auto number = [](const std::string& reply) { return std::stoull(reply.substr(9)); };  // after {"later":
  const auto n1 = number(first.replies[0]);
  const auto n2 = number(second.replies[0]);
  EXPECT_EQ(first.replies[0], "{\"later\":" + std::to_string(n1) + "}");
  EXPECT_GT(n2, n1);

  std::thread([&] {
    second_answers->answer(false, R"("Keine Betriebe ausgewählt.")");
    first_answers->answer(true, "[1,2]");
    first_answers->answer(true, "[3]");  // a second answer counts not
  }).join();
  EXPECT_TRUE(view_->calls.empty()) << "answers wait for the main loop";
  view_->run_main();
  EXPECT_EQ(view_->call_texts(),
            Texts({"__welm_answer(" + std::to_string(n2) + R"(, {"err":"Keine Betriebe ausgew\u00e4hlt."}))",
                   "__welm_answer(" + std::to_string(n1) + R"(, {"ok":[1,2]}))"}));
  EXPECT_TRUE(first.replies.size() == 1 && second.replies.size() == 1);
}

// Events and a later answer of one call reach the page in the order they were given.
TEST_F(PageAnswersTest, EventsBeforeTheAnswerInTheirOrder) {
  Message message(view_);
  auto answers = message.reply->responder();
  message.reply->end_handling();
  const std::string later = message.replies.at(0);
  const std::string number = later.substr(9, later.size() - 10);
  std::thread([&] {
    answers->emit("audit", R"({"url":"https://müller.de/","score":80})");
    answers->emit("audit", R"({"url":"https://b.de/","score":null})");
    answers->answer(true, "2");
  }).join();
  view_->run_main();
  EXPECT_EQ(view_->call_texts(), Texts({R"(__welm_deliver(audit, {"url":"https://m\u00fcller.de/","score":80}))",
                                        R"(__welm_deliver(audit, {"url":"https://b.de/","score":null}))",
                                        "__welm_answer(" + number + R"(, {"ok":2}))"}));
}

// A message whose commands never answer is answered "no answer" once the
// last of them lets go, on the main loop, wherever that happens.
TEST_F(PageAnswersTest, NeverAnsweredIsNoAnswerOnTheMainLoop) {
  auto message = std::make_unique<Message>(view_);
  auto answers = message->reply->responder();
  message->reply->end_handling();
  const std::string later = message->replies.at(0);
  const std::string number = later.substr(9, later.size() - 10);
  message->reply.reset();
  std::thread([answers = std::move(answers)]() mutable { answers.reset(); }).join();
  EXPECT_TRUE(view_->calls.empty());
  view_->run_main();
  ASSERT_EQ(view_->call_texts(), Texts({"__welm_answer(" + number + R"(, {"err":"no answer"}))"}));
  EXPECT_EQ(view_->calls[0].thread, std::this_thread::get_id());
}

// A large answer leaves the room behind its text in which a toolkit frames it without a copy.
TEST_F(PageAnswersTest, ALargeAnswerLeavesTheToolkitRoom) {
  Message message(view_);
  auto answers = message.reply->responder();
  message.reply->end_handling();
  std::string large = "[";
  for (int i = 0; i < 100000; ++i) large += "\"Größe\",";
  large += "0]";
  answers->answer(true, large);
  view_->run_main();
  ASSERT_EQ(view_->calls.size(), 1u);
  const auto& envelope = std::get<std::string>(view_->calls[0].arguments.at(1));
  EXPECT_TRUE(envelope.starts_with(R"({"ok":["Gr\u00f6\u00dfe",)")) << envelope.substr(0, 30);
  EXPECT_GE(envelope.capacity() - envelope.size(), page_text_room);
}

// An answer written as a large one is (`Call::resolve_large`), with
// `answer_room` behind it, reaches the page function in its own buffer, put
// into its envelope there and leaving the toolkit its room.
TEST_F(PageAnswersTest, ALargeAnswerWithTheCallsRoomKeepsItsBuffer) {
  Message message(view_);
  auto answers = message.reply->responder();
  message.reply->end_handling();
  const std::string answer = R"({"url":"https://example.de/","title":")" + std::string(1 << 20, 'a') + "\"}";
  std::string large = answer;
  large.reserve(large.size() + answer_room);
  const char* buffer = large.data();
  std::thread([&] { answers->answer(true, std::move(large)); }).join();
  view_->run_main();
  ASSERT_EQ(view_->calls.size(), 1u);
  const auto& envelope = std::get<std::string>(view_->calls[0].arguments.at(1));
  EXPECT_EQ(envelope, "{\"ok\":" + answer + "}");
  EXPECT_EQ(envelope.data(), buffer) << "the answer copied on its way";
  EXPECT_GE(envelope.capacity() - envelope.size(), page_text_room);
}

// The page functions named here are the ones the bridge the window injects defines.
TEST(PageFunctions, TheBridgeDefinesThem) {
  const std::string script = bridge_script();
  for (const char* name : {page_answer_function, page_event_function}) {
    EXPECT_NE(script.find("Object.defineProperty(window, '" + std::string(name) + "'"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace welm
