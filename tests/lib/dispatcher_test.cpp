/*
 * Checks how calls reach their commands. A name is matched exactly: "platform" answers at once,
 * unknown names get no answer, and every writer command is queued behind the writer's earlier
 * work. The tests also check that a call is read and answered on the thread its RunMode names, and
 * how argument readers turn a wrong value into a rejection. Last, a Call answers only once, with
 * the key order of the value it is given. CallFixture supplies each call's state and a
 * RecordingResponder `out`, which the tests read back.
 */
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
  // The extra argument {"x":1} is not read at all, so platform still answers.
  ASSERT_TRUE(dispatch_command(fx.make("platform", {{"x", 1}})));
  EXPECT_TRUE(fx.out->answer_ok());
  // The answer is a JSON string, so the quotes are part of the expected text.
  EXPECT_EQ(fx.out->answer_json(), "\"linux\"");
}

TEST(Dispatcher, UnknownNamesAreNotHandled) {
  // Each name is near a real one: a different case, a trailing space, empty, a prefix, an extra
  // suffix. None of them matches, so matching is exact.
  for (const char* name : {"Platform", "platform ", "", "plat", "x", "search_everything", "load_statex", "unknown_cmd"}) {
    CallFixture fx;
    EXPECT_FALSE(dispatch_command(fx.make(name))) << name;
    // An unhandled name gets no answer from the dispatcher at all; the not-found text is a
    // separate function.
    EXPECT_EQ(fx.out->answers(), 0) << name;
  }
  EXPECT_EQ(command_not_found_text("Platform"), "Command Platform not found");
}

// Every command the table gives the writer waits for the writer's earlier
// work, whatever its name: a row added as writer-served keeps the order with saves.
TEST(Dispatcher, EveryWriterCommandOfTheTableTakesTheWritersOrder) {
  test::TempFolder root;
  // save_state is the writer's function; the commands below only have to be queued, not to
  // succeed.
  DataFileWriter writer(&save_state);
  std::promise<void> release;
  // This first task blocks on the shared future until release is set, so each command dispatched
  // later has to wait behind it in the writer's queue.
  writer.post([held = release.get_future().share()] { held.wait(); });
  const auto names = writer_command_names();
  // The list is pinned here, so adding a writer row to the table fails this line until the row is
  // named, and the loop then covers it.
  EXPECT_EQ(names, (std::vector<std::string>{"load_state", "save_state", "export_csv"}));
  std::vector<std::shared_ptr<test::RecordingResponder>> answers;
  for (const auto& name : names) {
    CallFixture fx;
    // Every call points its data_dir into the test's own temporary folder.
    fx.state->data_dir = root / "data";
    // No arguments: nothing leaves the test's folder.
    ASSERT_TRUE(dispatch_command(fx.make(name), writer)) << name;
    answers.push_back(fx.out);
  }
  // While the first task is held, no writer command has answered yet. That shows none of them ran
  // outside the writer.
  for (const auto& answer : answers) EXPECT_EQ(answer->answers(), 0);
  release.set_value();
  writer.finish();
  // Once released and finished, each call has answered exactly once.
  for (const auto& answer : answers) EXPECT_EQ(answer->answers(), 1);
}

// Notes the thread each answer is given on.
class ThreadResponder : public Responder {
 public:
  // set_value on a promise that is already set throws, so a second answer to one responder would
  // throw here.
  void answer(bool, std::string) override {
    std::lock_guard lock(mutex_);
    answered_on_ = std::this_thread::get_id();
    answered_.set_value();
  }
  void emit(std::string, std::string) override {}
  // A promise's future can be taken only once, so each responder serves a single wait. The thread
  // id is read under the same mutex that answer writes it under.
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
  // Both modes are covered: the test reads each name's mode from the table rather than assuming
  // it.
  for (const char* name : {"platform", "search"}) {
    auto responder = std::make_shared<ThreadResponder>();
    auto read_on = std::make_shared<std::thread::id>();
    IncomingCall call{name,
                      [read_on]() -> Result<nlohmann::json, std::string> {
                        *read_on = std::this_thread::get_id();
                        return nlohmann::json::object();  // a search without a place is refused at once
                      },
                      responder, std::make_shared<AppState>()};
    // The expected thread comes from the command table's own mode, so the check holds if a
    // command's mode changes.
    const bool now = find_command(name)->mode == RunMode::now;
    ASSERT_TRUE(serve_command(std::move(call)));
    const auto answered_on = responder->wait();
    // The argument reader ran on the same thread that gave the answer, so the call was not handed
    // to another thread after it was read.
    EXPECT_EQ(answered_on, *read_on) << name;
    // A `now` command answers on the test's own thread; any other mode must answer elsewhere.
    EXPECT_EQ(answered_on == std::this_thread::get_id(), now) << name;
  }
}

struct ArgCase {
  const char* label;
  nlohmann::json args;
  std::string expected;  // the rejection text; empty when the value is read
};

TEST(CallArguments, ReadingAndRejectingTable) {
  // u32 bounds: 4294967295 is 2^32−1, the largest accepted value, and 4294967296 is one past it.
  // Text, negative and fractional values are each rejected, and each with its own wording.
  const ArgCase cases[] = {
      {"missing key", nlohmann::json::object(),
       "invalid args `radius` for command `search`: command search missing required key radius"},
      {"text for number", {{"radius", "5"}},
       "invalid args `radius` for command `search`: invalid type: string \"5\", expected u32"},
      {"negative", {{"radius", -1}},
       "invalid args `radius` for command `search`: invalid value: integer `-1`, expected u32"},
      {"too large", {{"radius", 4294967296ULL}},
       "invalid args `radius` for command `search`: invalid value: integer `4294967296`, expected u32"},
      {"fraction", {{"radius", 2.5}},
       "invalid args `radius` for command `search`: invalid type: floating point `2.5`, expected u32"},
      {"largest", {{"radius", 4294967295ULL}}, ""},
  };
  for (const auto& c : cases) {
    CallFixture fx;
    const Call call = fx.make("search", c.args);
    // On failure, arg_u32 answers the call itself with the rejection text, so the test reads that
    // text from fx.out rather than from the return value.
    const auto value = call.arg_u32("radius");
    if (c.expected.empty()) {
      EXPECT_TRUE(value.has_value()) << c.label;
      // A value that is read leaves the call unanswered, so the command can still answer it later.
      EXPECT_EQ(fx.out->answers(), 0) << c.label;
    } else {
      EXPECT_FALSE(value.has_value()) << c.label;
      // The rejection reaches the responder as a JSON string, so the expected text is compared in
      // its dumped, quoted form.
      EXPECT_EQ(fx.out->answer_json(), nlohmann::json(c.expected).dump()) << c.label;
    }
  }
}

TEST(CallArguments, StringListRejectsANonTextElement) {
  CallFixture fx;
  // The second element, 3, is an integer, so the whole list is refused and the rejection names
  // that element.
  const Call call = fx.make("audit_sites", {{"urls", {"a", 3}}});
  EXPECT_FALSE(call.arg_string_list("urls"));
  EXPECT_EQ(fx.out->answer_json(),
            nlohmann::json("invalid args `urls` for command `audit_sites`: invalid type: integer `3`, expected a string")
                .dump());
}

TEST(CallAnswers, ExactlyOnceAndKeyOrder) {
  CallFixture fx;
  const Call call = fx.make("x");
  // ordered_json keeps insertion order, so "place" stays before "lat" in the answer.
  nlohmann::ordered_json record;
  record["place"] = "Köln";
  record["lat"] = 1.5;
  call.resolve(record);
  // The reject comes after the resolve and is dropped: the count below stays 1.
  call.reject("late");
  ASSERT_EQ(fx.out->answers(), 1);
  EXPECT_EQ(fx.out->answer_json(), "{\"place\":\"Köln\",\"lat\":1.5}");

  CallFixture passed;
  // A plain json object keeps its keys sorted, so both "leads" and the nested "a" come out first,
  // whatever order the parsed text had.
  passed.make("y").resolve(nlohmann::json::parse(R"({"settings":{"b":1,"a":2},"leads":{}})"));
  EXPECT_EQ(passed.out->answer_json(), R"({"leads":{},"settings":{"a":2,"b":1}})");
}

}  // namespace
}  // namespace welm
