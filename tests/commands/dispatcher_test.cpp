#include <gtest/gtest.h>

#include "commands/dispatcher.h"

#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "lib/store.h"
#include "lib/temp_folder.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

using test::CallFixture;

TEST(Dispatcher, PlatformAnswersThisBuildsSystemAndIgnoresArguments) {
  CallFixture fx;
  ASSERT_TRUE(dispatch_command(fx.make("platform", {{"x", 1}})));
  EXPECT_TRUE(fx.out->answer_ok());
  EXPECT_EQ(fx.out->answer_json(), "\"linux\"");
}

TEST(Dispatcher, UnknownNamesAreNotHandled) {
  for (const char* name : {"Platform", "platform ", "", "plat", "x", "search_everything", "load_statex", "unknown_cmd"}) {
    CallFixture fx;
    EXPECT_FALSE(dispatch_command(fx.make(name))) << name;
    EXPECT_EQ(fx.out->answers(), 0) << name;
  }
  EXPECT_EQ(command_not_found_text("Platform"), "Command Platform not found");
}

// The table's save row takes the writer's merged road: saves that queue up
// behind other work are stored once, as the last of them, and each answers.
TEST(Dispatcher, SavesQueuedOnTheWriterAreStoredAsTheLastOfThem) {
  test::TempFolder root;
  std::vector<nlohmann::json> stored;
  DataFileWriter writer(
      [&stored](const DataFolder&, const nlohmann::json& document) -> Result<Nothing, std::string> {
        stored.push_back(document);
        return Nothing{};
      });
  std::promise<void> release;
  writer.post([held = release.get_future().share()] { held.wait(); });
  std::vector<std::shared_ptr<test::RecordingResponder>> answers;
  for (int n = 1; n <= 3; ++n) {
    CallFixture fx;
    fx.state->data_dir = root / "data";
    ASSERT_TRUE(dispatch_command(fx.make("save_state", {{"data", {{"n", n}}}}), writer));
    answers.push_back(fx.out);
  }
  release.set_value();
  writer.finish();
  EXPECT_EQ(stored, (std::vector<nlohmann::json>{nlohmann::json{{"n", 3}}}));
  for (const auto& answer : answers) EXPECT_EQ(answer->answer_json(), "null");
  EXPECT_FALSE(std::filesystem::exists(root / "data"));
}

// Notes the thread each answer is given on.
class ThreadResponder : public Responder {
 public:
  void answer(bool, std::string) override {
    std::lock_guard lock(mutex_);
    answered_on_ = std::this_thread::get_id();
    answered_.set_value();
  }
  void emit(std::string, std::string) override {}
  std::thread::id wait() {
    answered_.get_future().wait();
    std::lock_guard lock(mutex_);
    return answered_on_;
  }

 private:
  std::mutex mutex_;
  std::promise<void> answered_;
  std::thread::id answered_on_;
};

// The answers of several calls as they came: each call's number in the order
// sent, and the thread it answered on.
struct AnswerLog {
  std::mutex mutex;
  std::vector<std::pair<size_t, std::thread::id>> answers;
};

class LoggingResponder : public Responder {
 public:
  LoggingResponder(std::shared_ptr<AnswerLog> log, size_t number) : log_(std::move(log)), number_(number) {}
  void answer(bool, std::string) override {
    std::lock_guard lock(log_->mutex);
    log_->answers.emplace_back(number_, std::this_thread::get_id());
  }
  void emit(std::string, std::string) override {}

 private:
  std::shared_ptr<AnswerLog> log_;
  size_t number_;
};

// A writer held up, as by a slow disk, until released.
class HeldWriter {
 public:
  HeldWriter() {
    writer.post([this, held = release_.get_future().share()] {
      thread_ = std::this_thread::get_id();
      held.wait();
    });
  }
  ~HeldWriter() {
    if (!released_) release();
  }
  // Lets the writer go on and waits until it has done all it was handed; answers its thread.
  std::thread::id release() {
    released_ = true;
    release_.set_value();
    writer.finish();
    return thread_;
  }

  DataFileWriter writer{&store_document};

 private:
  std::promise<void> release_;
  bool released_ = false;
  std::thread::id thread_;
};

// Every command the table gives the writer, whatever its name, runs on the
// writer's one thread after the work handed over before it, and the calls
// answer in the order they arrived.
TEST(Dispatcher, EveryWriterCommandOfTheTableRunsOnTheWriterInArrivalOrder) {
  test::TempFolder root;
  auto state = std::make_shared<AppState>();
  state->data_dir = root / "data";
  HeldWriter held;
  auto log = std::make_shared<AnswerLog>();
  std::vector<std::string> sent;
  // Each command twice, the others between; no arguments, so nothing leaves the test's folder.
  for (int round = 0; round < 2; ++round) {
    for (const auto& name : writer_command_names()) {
      const Call call(name, nlohmann::json::object(), std::make_shared<LoggingResponder>(log, sent.size()), state);
      sent.push_back(name);
      ASSERT_TRUE(dispatch_command(call, held.writer)) << name;
    }
  }
  {
    std::lock_guard lock(log->mutex);
    EXPECT_TRUE(log->answers.empty()) << "answered before the writer's earlier work was done";
  }
  const std::thread::id writer_thread = held.release();
  std::vector<std::pair<size_t, std::thread::id>> expected;
  for (size_t number = 0; number < sent.size(); ++number) expected.emplace_back(number, writer_thread);
  EXPECT_EQ(log->answers, expected) << testing::PrintToString(sent);
}

// However slow the disk, a load sees every save sent before it and none sent after it.
TEST(Dispatcher, ALoadSeesTheSavesSentBeforeItAndNoneAfter) {
  test::TempFolder root;
  auto state = std::make_shared<AppState>();
  state->data_dir = root / "data";
  HeldWriter held;
  const auto send = [&](const std::string& name, nlohmann::json args) {
    auto out = std::make_shared<test::RecordingResponder>();
    EXPECT_TRUE(dispatch_command(Call(name, std::move(args), out, state), held.writer)) << name;
    return out;
  };
  std::vector<std::shared_ptr<test::RecordingResponder>> saves;
  saves.push_back(send("save_state", {{"data", {{"n", 1}}}}));
  saves.push_back(send("save_state", {{"data", {{"n", 2}}}}));
  const auto loaded = send("load_state", nlohmann::json::object());
  saves.push_back(send("save_state", {{"data", {{"n", 3}}}}));
  held.release();
  ASSERT_TRUE(loaded->wait_for_answer());
  EXPECT_EQ(loaded->answer_json(), R"({"n":2})");
  for (const auto& save : saves) {
    ASSERT_TRUE(save->wait_for_answer());
    EXPECT_EQ(save->answer_json(), "null");
  }
}

// The caller is the window's main loop: a command that works on the disk never
// runs there, or a slow disk would freeze the window.
TEST(Dispatcher, NoCommandOfTheDiskRunsOnTheCallersThread) {
  test::TempFolder root;
  auto state = std::make_shared<AppState>();
  state->data_dir = root / "data";
  DataFileWriter writer(&store_document);
  // Without arguments each is refused where it runs, before it writes anything.
  for (const char* name : {"load_state", "save_state", "export_csv"}) {
    auto responder = std::make_shared<ThreadResponder>();
    ASSERT_TRUE(dispatch_command(Call(name, nlohmann::json::object(), responder, state), writer)) << name;
    EXPECT_NE(responder->wait(), std::this_thread::get_id()) << name;
  }
}

// A call is read where its command runs, and handed on no further: `now` on
// the caller's thread, `task` on one worker of the pool.
TEST(Dispatcher, ACallIsReadAndRunOnTheThreadItsModeNames) {
  for (const char* name : {"platform", "search"}) {
    auto responder = std::make_shared<ThreadResponder>();
    auto read_on = std::make_shared<std::thread::id>();
    IncomingCall call{name,
                      [read_on]() -> Result<nlohmann::json, std::string> {
                        *read_on = std::this_thread::get_id();
                        return nlohmann::json::object();  // a search without a place is refused at once
                      },
                      responder, std::make_shared<AppState>()};
    const bool now = find_command(name)->mode == RunMode::now;
    ASSERT_TRUE(serve_command(std::move(call)));
    const auto answered_on = responder->wait();
    EXPECT_EQ(answered_on, *read_on) << name;
    EXPECT_EQ(answered_on == std::this_thread::get_id(), now) << name;
  }
}

}  // namespace
}  // namespace welm
