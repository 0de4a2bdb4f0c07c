// The data file's commands: the save's own refusals, and all three served
// through the dispatcher as the page calls them.
#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "commands/save_state_command.h"
#include "lib/store.h"
#include "lib/temp_folder.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

using nlohmann::json;
using test::CallFixture;
using test::TempFolder;
namespace fs = std::filesystem;

// One call served as the writer serves a save that came alone.
void save_alone(const Call& call) {
  // Wraps one call as a batch of one PendingSave whose document is built from the call's arguments
  // by the lambda. The captured reference stays valid because command_save_state finishes before
  // save_alone returns, and store_document does the writing.
  std::vector<PendingSave> one;
  one.push_back(PendingSave{call, [&call] { return document_to_save(call.args()); }});
  command_save_state(one, &store_document);
}

// Every save is refused that a load could not read back.
TEST(SaveState, NonObjectsAndDeeperDocumentsAreRefusedWithoutTouchingTheDisk) {
  // depth opening brackets followed by as many closing ones, e.g. depth 2 gives [[]].
  const auto nested_arrays = [](size_t depth) { return json::parse(std::string(depth, '[') + std::string(depth, ']')); };
  // With the outer object, deepest nests 128 levels and is stored; deeper nests 129 and is refused
  // along with every non-object.
  const json deepest = {{"a", nested_arrays(127)}};
  const json deeper = {{"a", nested_arrays(128)}};
  for (const json& data : {json::array({1}), json("text"), json(3), json(nullptr), json(true), deeper}) {
    TempFolder root;
    CallFixture fx;
    fx.state->data_dir = root / "data";
    save_alone(fx.make("save_state", {{"data", data}}));
    EXPECT_EQ(fx.out->answer_json(), json("Ungültige Daten – nichts gespeichert.").dump()) << data;
    // A refused save does not even create the data folder.
    EXPECT_FALSE(fs::exists(root / "data"));
  }
  TempFolder root;
  CallFixture fx;
  fx.state->data_dir = root / "data";
  save_alone(fx.make("save_state", {{"data", deepest}}));
  EXPECT_EQ(fx.out->answer_json(), "null");
  EXPECT_EQ(json::parse(read_stored_document(root / "data", 0)), deepest);
}

TEST(StoreCommands, SaveLoadAndPathThroughTheDispatcher) {
  TempFolder root;
  CallFixture fx;
  fx.state->data_dir = root / "de.pemko.welm";

  // Each call gets its own responder but shares fx.state, so saves and loads all use the same data
  // folder.
  auto call = [&](const std::string& name, json args = json::object()) {
    CallFixture one{std::make_shared<test::RecordingResponder>(), fx.state};
    EXPECT_TRUE(dispatch_command(one.make(name, std::move(args))));
    // The data file's commands answer from its writer, in the order they were sent.
    EXPECT_TRUE(one.out->wait_for_answer()) << name;
    EXPECT_EQ(one.out->answers(), 1) << name;
    return std::make_pair(one.out->answer_ok(), one.out->answer_json());
  };

  // data_file answers the path of welm.json inside the data folder, before and after any save.
  const std::string path_answer = json((root / "de.pemko.welm" / "welm.json").string()).dump();
  EXPECT_EQ(call("data_file"), std::make_pair(true, path_answer));
  // Before any save, the missing file loads as an empty object.
  EXPECT_EQ(call("load_state"), std::make_pair(true, std::string("{}")));
  EXPECT_EQ(call("save_state"),
            std::make_pair(false, json("invalid args `data` for command `save_state`: command save_state missing "
                                       "required key data")
                                      .dump()));
  // A save without `data` is refused with the argument error and creates nothing on disk.
  EXPECT_FALSE(fs::exists(fx.state->data_dir.path()));
  EXPECT_EQ(call("save_state", {{"data", {1, 2}}}),
            std::make_pair(false, json("Ungültige Daten – nichts gespeichert.").dump()));

  const json page = json::parse(R"({"settings":{"b":1,"a":2},"leads":{"x":{"note":"a\nb \"c\""}},"searches":[]})");
  // A successful save answers null. The load that follows returns the keys sorted at every level,
  // with the note's newline and quotes kept as escapes.
  EXPECT_EQ(call("save_state", {{"data", page}}), std::make_pair(true, std::string("null")));
  EXPECT_EQ(call("load_state"),
            std::make_pair(
                true, std::string(R"({"leads":{"x":{"note":"a\nb \"c\""}},"searches":[],"settings":{"a":2,"b":1}})")));
  EXPECT_EQ(call("data_file"), std::make_pair(true, path_answer));
}

}  // namespace
}  // namespace welm
