// A save message is served by the same rules whether its head names the
// command or names it only after the arguments (the writer reads such a
// message in its turn): the same refusals, the writer's own store, the
// answers in the order sent.
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "lib/store.h"
#include "lib/temp_folder.h"
#include "support/answer_log.h"
#include "shell/page_invoke.h"
#include "shell/page_message.h"

namespace welm {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string disk_full = "Speichern fehlgeschlagen: No space left on device (os error 28)";

using test::Log;
using test::LoggingResponder;

// The page's two ways of naming the command: in the head, or after the arguments.
std::string named_first(const std::string& args) {
  return R"({"kind":"invoke","cmd":"save_state","args":)" + args + "}";
}
std::string named_last(const std::string& args) {
  return R"({"kind":"invoke","args":)" + args + R"(,"cmd":"save_state"})";
}

// A writer whose disk notes what it stores, fails a document holding "fail",
// and can be held up before the saves of a test arrive.
class SaveMessages : public ::testing::Test {
 protected:
  SaveMessages() { state_->data_dir = root_ / "data"; }

  void send(const std::string& name, const std::string& text) {
    serve_invoke(text, peek_envelope(text), std::make_shared<LoggingResponder>(log_, name), state_, writer_);
  }
  void hold() {
    writer_.post([held = release_.get_future().share()] { held.wait(); });
  }

  test::TempFolder root_;
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  Log log_;
  std::promise<void> release_;
  DataFileWriter writer_{[this](const DataFolder&, const json& document) -> Result<Nothing, std::string> {
    if (document.contains("fail")) return fail(disk_full);
    log_.add("stored " + document.value("n", json()).dump());
    return Nothing{};
  }};
};

TEST_F(SaveMessages, BothNamingsTakeTheSameRules) {
  const std::string invalid = json("Ungültige Daten – nichts gespeichert.").dump();
  const std::string missing =
      json("invalid args `data` for command `save_state`: command save_state missing required key data").dump();
  const std::string deeper = std::string(max_json_depth, '[') + std::string(max_json_depth, ']');
  struct Case {
    const char* label;
    std::string args;
    std::vector<std::string> lines;  // for the save named "s"
  } cases[] = {
      {"an object", R"({"data":{"n":1}})", {"stored 1", "answer s null"}},
      {"an empty object", R"({"data":{}})", {"stored null", "answer s null"}},
      {"a list", R"({"data":[1]})", {"answer s " + invalid}},
      {"a text", R"({"data":"text"})", {"answer s " + invalid}},
      {"null", R"({"data":null})", {"answer s " + invalid}},
      {"deeper than a load reads", R"({"data":{"a":)" + deeper + "}}", {"answer s " + invalid}},
      {"no data", R"({"n":1})", {"answer s " + missing}},
      {"arguments that are no object", R"("data")", {"answer s " + missing}},
      {"the disk full", R"({"data":{"fail":true}})", {"answer s " + json(disk_full).dump()}},
  };
  for (const auto& c : cases) {
    for (const auto& text : {named_first(c.args), named_last(c.args)}) {
      SCOPED_TRACE(std::string(c.label) + ": " + text.substr(0, 60));
      const auto before = log_.lines().size();
      send("s", text);
      writer_.finish();
      const auto lines = log_.lines();
      EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()), c.lines);
    }
  }
  EXPECT_FALSE(fs::exists(root_ / "data"));
}

// Saves that queued up behind a slow disk are stored as the newest of them; a
// message naming its command last is read in its turn and stored by the same
// store, and every save answers in the order it was sent.
TEST_F(SaveMessages, ANameAfterTheArgumentsKeepsItsPlaceAmongMergedSaves) {
  hold();
  send("1", named_first(R"({"data":{"n":1}})"));
  send("2", named_first(R"({"data":{"n":2}})"));
  send("3", named_last(R"({"data":{"n":3}})"));
  send("4", named_first(R"({"data":{"n":4}})"));
  send("5", named_last(R"({"data":[5]})"));
  send("6", named_first(R"({"data":{"n":6}})"));
  send("7", named_first(R"({"data":{"n":7}})"));
  release_.set_value();
  writer_.finish();
  const std::string invalid = json("Ungültige Daten – nichts gespeichert.").dump();
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{
                              "stored 2", "answer 1 null", "answer 2 null",  //
                              "stored 3", "answer 3 null",                   //
                              "stored 4", "answer 4 null",                   //
                              "answer 5 " + invalid,                         //
                              "stored 7", "answer 6 null", "answer 7 null",
                          }));
  EXPECT_FALSE(fs::exists(root_ / "data"));
}

// A message whose head names nothing is served by the name its top level
// holds, as the whole message reads: a name inside the arguments is none, and
// of two names the later counts.
TEST_F(SaveMessages, TheNameAfterTheArgumentsIsTheOneTheWholeMessageHolds) {
  const std::string deep = std::string(20000, '[') + std::string(20000, ']');
  const std::string invalid_message = json("Ungültige Nachricht").dump();
  const struct Case {
    std::string text;
    std::vector<std::string> lines;  // for the message named "m"
  } cases[] = {
      {R"({"kind":"invoke","args":{"cmd":"load_state","data":{"n":1}},"cmd":"save_state"})",
       {"stored 1", "answer m null"}},
      {R"({"kind":"invoke","args":{"data":{"n":2}},"cmd":"load_state","cmd":"save_state"})",
       {"stored 2", "answer m null"}},
      // A lone surrogate before the name reads as a replacement character, as in the whole message.
      {R"({"kind":"invoke","args":{"data":{"n":7,"note":"x\uD800y"}},"cmd":"save_state"})",
       {"stored 7", "answer m null"}},
      {R"({"kind":"invoke","args":{"data":{"n":3}},"cmd":"save_state","cmd":["save_state"]})",
       {"answer m \"Command  not found\""}},
      {R"({"kind":"invoke","args":{"data":{"n":4}},"cmd":"Save_state"})", {"answer m \"Command Save_state not found\""}},
      {R"({"kind":"invoke","args":{"data":)" + deep + R"(},"cmd":"platform"})", {"answer m " + invalid_message}},
      {R"({"kind":"invoke","args":{"data":)" + deep + "}}", {"answer m " + invalid_message}},
      {R"({"kind":"invoke","args":{"data":{"n":5}},"cmd":"save_state")", {"answer m " + invalid_message}},
      {R"({"kind":"shell","args":{"data":{"n":6}},"cmd":"save_state"})", {"answer m " + invalid_message}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 90));
    const auto before = log_.lines().size();
    send("m", c.text);
    writer_.finish();
    const auto lines = log_.lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()), c.lines);
  }
}

}  // namespace
}  // namespace welm
