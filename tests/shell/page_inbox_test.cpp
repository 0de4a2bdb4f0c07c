/*
 * Drives PageInbox, the window's handler of page messages, with fake desktop and reply objects
 * that write what they are asked into one shared CallLog, so a test can compare the order of
 * answers and desktop calls. receive hands the inbox a message together with the page address it
 * came from, and returns the reply. A reply with later set was answered through a responder
 * instead of at once. Commands need serve_app_state first, and page_started drops half-received
 * messages.
 */
#include "shell/page_inbox.h"

#include <gtest/gtest.h>

#include "lib/store.h"
#include "lib/temp_folder.h"
#include "shell/fake_platform.h"

namespace welm {
namespace {

using test::CallLog;
using test::FakeDesktop;
using test::FakeReply;

constexpr const char* start_page = "welm://localhost/index.html";

// The window's handling of page messages, with no web view: what the toolkit
// took from the page goes in, the replies and desktop calls come out in order.
class PageInboxTest : public ::testing::Test {
 protected:
  // The version is what app.getVersion answers; the data folder lies inside the test's temporary
  // root.
  PageInboxTest() {
    context_.version = "2.3.4";
    state_->data_dir = root_ / "data";
  }

  std::shared_ptr<FakeReply> receive(IncomingMessage message, const std::string& page = start_page) {
    auto reply = std::make_shared<FakeReply>(log_);
    inbox_.receive(page, std::move(message), reply);
    return reply;
  }
  static MessagePart part(int64_t message, int64_t index, bool last, std::string text) {
    return {message, index, last, std::move(text)};
  }

  test::TempFolder root_;
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  CallLog log_;
  AppContext context_;
  FakeDesktop desktop_{log_};
  DataFileWriter writer_{&store_document};
  // Declared after context_, desktop_ and writer_, so those are constructed before the inbox that
  // is given them.
  PageInbox inbox_{context_, desktop_, writer_};
};

TEST_F(PageInboxTest, RefusedBeforeAnythingRuns) {
  const std::string version = R"({"kind":"shell","op":"app.getVersion"})";
  const std::string invoke = R"({"kind":"invoke","cmd":"platform","args":{}})";
  struct Case {
    const char* page;
    IncomingMessage message;
    const char* error;
  };
  // The cases are: pages from other origins, a lookalike host, an empty page address, no message,
  // a non-object, an unknown kind, cut-off JSON, and a repeated kind. They also cover a part that
  // does not start at index 0 and shell operations this window may not run. An op that is missing
  // entirely leaves an empty name before "not allowed".
  const Case cases[] = {
      {"https://example.de/index.html", version, "Zugriff verweigert"},
      {"welm://localhost.evil/index.html", invoke, "Zugriff verweigert"},
      {"", part(1, 0, true, version), "Zugriff verweigert"},
      {start_page, std::monostate(), "Ungültige Nachricht"},
      {start_page, std::string("[\"shell\"]"), "Ungültige Nachricht"},
      {start_page, std::string(R"({"kind":"other","op":"app.getVersion"})"), "Ungültige Nachricht"},
      {start_page, std::string(R"({"kind":"shell","op":"app.getVersion")"), "Ungültige Nachricht"},
      // The whole message must be a shell operation, not only its head.
      {start_page, std::string(R"({"kind":"shell","op":"app.getVersion","kind":"invoke"})"), "Ungültige Nachricht"},
      {start_page, part(1, 1, true, version), "Ungültige Nachricht"},
      {start_page, std::string(R"({"kind":"shell","op":"process.exit"})"), "process.exit not allowed"},
      {start_page, std::string(R"({"kind":"shell","op":"window.setSize"})"), "window.setSize not allowed"},
      {start_page, std::string(R"({"kind":"shell"})"), " not allowed"},
  };
  for (const auto& c : cases) {
    log_.clear();
    const auto reply = receive(c.message, c.page);
    // Each refusal is exactly one error answer in the log, with nothing run and no later answer.
    EXPECT_EQ(log_, CallLog({"answer {\"err\":" + nlohmann::json(c.error).dump() + "}"})) << c.page << " " << c.error;
    EXPECT_FALSE(reply->later) << c.error;
  }
}

TEST_F(PageInboxTest, AnAdmittedOperationRunsWithItsWholeMessage) {
  receive(std::string(R"({"kind":"shell","op":"opener.openUrl","url":"https://example.de/"})"));
  // Key order in the message does not matter, and the opener call is logged before the answer to
  // it.
  receive(std::string(R"({"op":"app.getVersion","kind":"shell"})"));
  EXPECT_EQ(log_, CallLog({"open https://example.de/", "answer {\"ok\":null}", "answer {\"ok\":\"2.3.4\"}"}));
}

TEST_F(PageInboxTest, ACommandAnswersThroughTheRepliesResponder) {
  inbox_.serve_app_state(state_);
  const auto reply = receive(std::string(R"({"kind":"invoke","cmd":"platform","args":{}})"));
  ASSERT_TRUE(reply->later);
  EXPECT_TRUE(reply->later->wait_for_answer());
  // The platform command answers through the responder, so nothing reaches the log.
  EXPECT_EQ(reply->later->answer_json(), "\"linux\"");
  EXPECT_TRUE(log_.empty());
}

TEST_F(PageInboxTest, ALongMessageIsServedOnceItsLastPartCame) {
  const std::string text = R"({"kind":"shell","op":"opener.openUrl","url":"https://example.de/"})";
  receive(part(4, 0, false, text.substr(0, 20)));
  receive(part(4, 1, false, text.substr(20, 20)));
  // Each part that is not the last is answered with ok null at once.
  EXPECT_EQ(log_, CallLog({"answer {\"ok\":null}", "answer {\"ok\":null}"}));
  receive(part(4, 2, true, text.substr(40)));
  EXPECT_EQ(log_.at(2), "open https://example.de/");

  // What a page left open is dropped when the next one starts loading.
  log_.clear();
  receive(part(5, 0, false, text.substr(0, 20)));
  // Part 5/0 was held; after this call it is gone, so its last part reads as a part out of turn
  // and is refused.
  inbox_.page_started();
  receive(part(5, 1, true, text.substr(20)));
  EXPECT_EQ(log_, CallLog({"answer {\"ok\":null}", "answer {\"err\":\"Ungültige Nachricht\"}"}));
}

TEST_F(PageInboxTest, AnotherWindowGetsCommandsButNoShellOperation) {
  AppContext second = context_;
  // With the label set to "second", shell operations are refused while commands still run.
  second.window.label = "second";
  PageInbox inbox(second, desktop_, writer_);
  inbox.serve_app_state(state_);
  auto reply = std::make_shared<FakeReply>(log_);
  inbox.receive(start_page, std::string(R"({"kind":"shell","op":"app.getVersion"})"), reply);
  EXPECT_EQ(log_, CallLog({"answer {\"err\":\"app.getVersion not allowed\"}"}));
  reply = std::make_shared<FakeReply>(log_);
  inbox.receive(start_page, std::string(R"({"kind":"invoke","cmd":"platform"})"), reply);
  ASSERT_TRUE(reply->later && reply->later->wait_for_answer());
  EXPECT_EQ(reply->later->answer_json(), "\"linux\"");
}

}  // namespace
}  // namespace welm
