#include <gtest/gtest.h>

#include "commands/dispatcher.h"

#include <future>
#include <mutex>
#include <thread>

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

// Every command the table gives the writer waits for the writer's earlier
// work, whatever its name: a row added as writer-served keeps the order with saves.
TEST(Dispatcher, EveryWriterCommandOfTheTableTakesTheWritersOrder) {
  test::TempFolder root;
  DataFileWriter writer(&save_state);
  std::promise<void> release;
  writer.post([held = release.get_future().share()] { held.wait(); });
  const auto names = writer_command_names();
  EXPECT_EQ(names, (std::vector<std::string>{"load_state", "save_state", "export_csv"}));
  std::vector<std::shared_ptr<test::RecordingResponder>> answers;
  for (const auto& name : names) {
    CallFixture fx;
    fx.state->data_dir = root / "data";
    // No arguments: nothing leaves the test's folder.
    ASSERT_TRUE(dispatch_command(fx.make(name), writer)) << name;
    answers.push_back(fx.out);
  }
  for (const auto& answer : answers) EXPECT_EQ(answer->answers(), 0);
  release.set_value();
  writer.finish();
  for (const auto& answer : answers) EXPECT_EQ(answer->answers(), 1);
}

// The table's save row takes the writer's merged road: saves that queue up
// behind other work are stored once, as the last of them, and each answers.
TEST(Dispatcher, SavesQueuedOnTheWriterAreStoredAsTheLastOfThem) {
  test::TempFolder root;
  std::vector<nlohmann::json> stored;
  DataFileWriter writer(
      [&stored](const std::filesystem::path&, const nlohmann::json& document) -> Result<Nothing, std::string> {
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
