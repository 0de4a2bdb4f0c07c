/*
 * Tests the reading of page messages and the serving of invoke commands. peek_envelope picks kind,
 * cmd and op out of a message's head without reading the rest. replace_lone_surrogate_escapes and
 * read_page_message turn unpaired UTF-16 escapes into replacement characters and bound the nesting
 * depth. serve_invoke runs a command from its text and head, answers through a responder, and runs
 * store work on a DataFileWriter in the order it was sent.
 */
#include "shell/page_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <optional>

#include "commands/command_table.h"
#include "lib/store.h"
#include "lib/temp_folder.h"
#include "shell/page_invoke.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

using nlohmann::json;
using test::read_bytes;
using test::RecordingResponder;
using test::TempFolder;
namespace fs = std::filesystem;

TEST(PageMessage, TheHeadIsReadWithoutTheRest) {
  struct Case {
    std::string text;
    const char* kind;
    const char* command;
    const char* operation;
  } cases[] = {
      {R"({"kind":"invoke","cmd":"save_state","args":{"data":{}}})", "invoke", "save_state", ""},
      {R"({"kind":"invoke","cmd":"load_state","args":{}})", "invoke", "load_state", ""},
      {R"({"kind":"shell","op":"opener.openUrl","url":"https://example.de/"})", "shell", "", "opener.openUrl"},
      {R"( { "kind" : "invoke" , "cmd" : "platform" } )", "invoke", "platform", ""},
      {R"({"kind":"in\u0076oke","cmd":"platform"})", "invoke", "platform", ""},
      // The name after the arguments is not looked for.
      {R"({"kind":"invoke","args":{"data":{}},"cmd":"save_state"})", "invoke", "", ""},
      {R"({"args":{},"kind":"invoke","cmd":"platform"})", "", "", ""},
      {R"({"kind":3,"cmd":"platform"})", "", "platform", ""},
      // Only the head has to be well formed.
      {"{\"kind\":\"invoke\",\"cmd\":\"save_state\",\"args\":{\"data\":[", "invoke", "save_state", ""},
      {"{\"kind\":\"invo", "", "", ""},
      {R"(["invoke","platform"])", "", "", ""},
      {R"("invoke")", "", "", ""},
      {"", "", "", ""},
  };
  // The head ends at the first key that is not kind, cmd or op. A kind or cmd after args is never
  // seen, and a non-string kind is left empty while cmd is still read.
  for (const auto& c : cases) {
    const PageEnvelope envelope = peek_envelope(c.text);
    EXPECT_EQ(envelope.kind, c.kind) << c.text;
    EXPECT_EQ(envelope.command, c.command) << c.text;
    EXPECT_EQ(envelope.operation, c.operation) << c.text;
  }
}

TEST(PageMessage, LoneSurrogatesReadAsReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("x\uD800y")", R"("x\uFFFDy")"},
      {R"("x\udfffy")", R"("x\uFFFDy")"},
      {R"("\uD83D\uDE00")", R"("\uD83D\uDE00")"},      // a pair stays
      {R"("\ud83d\ude00\ud83d")", R"("\ud83d\ude00\uFFFD")"},
      {R"("\uDE00\uD83D")", R"("\uFFFD\uFFFD")"},      // the wrong way round
      {R"("\uD83D\uD83D\uDE00")", R"("\uFFFD\uD83D\uDE00")"},
      {R"("\\uD800")", R"("\\uD800")"},                // an escaped backslash, then text
      {R"("\\\uD800")", R"("\\\uFFFD")"},
      {R"("\"\uD800")", R"("\"\uFFFD")"},
      {R"("\u00e4\uD7FF\uE000")", R"("\u00e4\uD7FF\uE000")"},
      {R"("\uD80")", R"("\uD80")"},                    // too short: left for the reader to refuse
      {R"("\uD800)", R"("\uFFFD)"},
  };
  for (const auto& [in, out] : cases) {
    std::string text = in;
    replace_lone_surrogate_escapes(text);
    EXPECT_EQ(text, out) << in;
  }
  // Read as JSON, the replacement becomes its three UTF-8 bytes, and a true pair becomes one
  // four-byte character.
  const auto message = read_page_message(R"({"note":"x\uD800y","pair":"\ud83d\ude00"})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->at("note"), "x\xEF\xBF\xBDy");
  EXPECT_EQ(message->at("pair"), "\xF0\x9F\x98\x80");
}

TEST(PageMessage, NestingLimitLeavesRoomForTheEnvelope) {
  // The data sits inside the message object and the args object, so data nested max_json_depth
  // deep is read, but one level more is too_deep.
  const auto message_with_data_depth = [](int depth) {
    return R"({"kind":"invoke","cmd":"save_state","args":{"data":)" + std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']') + "}}";
  };
  EXPECT_TRUE(read_page_message(message_with_data_depth(max_json_depth)));
  const auto deeper = read_page_message(message_with_data_depth(max_json_depth + 1));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error(), JsonReadError::too_deep);
  // An id nested 50,000 deep is refused without a crash.
  EXPECT_FALSE(read_page_message(message_with_data_depth(50000)));
  // A message cut off mid-value is invalid rather than too deep.
  EXPECT_EQ(read_page_message("{\"kind\":").error(), JsonReadError::invalid);
}

// Serving messages as the window does, with the real store in a fresh folder.
class ServeInvoke : public ::testing::Test {
 protected:
  // Each fixture stores into a data folder under its own temporary root.
  ServeInvoke() { state_->data_dir = root_ / "data"; }

  std::shared_ptr<RecordingResponder> send(const std::string& text) {
    auto out = std::make_shared<RecordingResponder>();
    // serve_invoke is given the head read beforehand, as the window passes it, along with the full
    // text.
    serve_invoke(text, peek_envelope(text), out, state_, writer_);
    return out;
  }
  static std::string invoke(const std::string& command, const std::string& args_json) {
    return R"({"kind":"invoke","cmd":")" + command + R"(","args":)" + args_json + "}";
  }
  static std::string answer_of(const std::shared_ptr<RecordingResponder>& out) {
    // Fails the test if no answer comes, then returns the answer's JSON text.
    EXPECT_TRUE(out->wait_for_answer());
    return out->answer_json();
  }

  TempFolder root_;
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  DataFileWriter writer_{&store_document};
};

TEST_F(ServeInvoke, ALoneSurrogateInANoteIsSavedAsAReplacementCharacter) {
  const auto saved = send(invoke("save_state", R"({"data":{"leads":{"a":{"note":"x\uD800y"}}}})"));
  EXPECT_EQ(answer_of(saved), "null");
  // The store writes the document indented by two spaces, with the lone surrogate stored as the
  // replacement character's UTF-8 bytes.
  EXPECT_EQ(read_bytes(data_file_path(state_->data_dir.path())),
            "{\n  \"leads\": {\n    \"a\": {\n      \"note\": \"x\xEF\xBF\xBDy\"\n    }\n  }\n}");
  // And the next save works too.
  EXPECT_EQ(answer_of(send(invoke("save_state", R"({"data":{"n":"\uDC00"}})"))), "null");
}

TEST_F(ServeInvoke, RefusedSaves) {
  const std::string deep = std::string(max_json_depth, '[') + std::string(max_json_depth, ']');
  // Nesting too deep under data, even when left unclosed, and data that is not an object both give
  // the data error. A missing data key, or args that are not an object, name the missing key.
  // Trailing text or a repeated cmd makes the whole message invalid.
  const std::pair<std::string, std::string> cases[] = {
      {invoke("save_state", R"({"data":{"a":)" + deep + "}}"), "Ungültige Daten – nichts gespeichert."},
      {invoke("save_state", R"({"data":)" + std::string(20000, '[') + "}"), "Ungültige Daten – nichts gespeichert."},
      {invoke("save_state", R"({"data":[1]})"), "Ungültige Daten – nichts gespeichert."},
      {invoke("save_state", "{}"),
       "invalid args `data` for command `save_state`: command save_state missing required key data"},
      {invoke("save_state", R"("data")"),
       "invalid args `data` for command `save_state`: command save_state missing required key data"},
      {invoke("save_state", R"({"data":{"a":1}} x)"), "Ungültige Nachricht"},
      {R"({"kind":"invoke","cmd":"save_state","args":{"data":{}},"cmd":"load_state"})", "Ungültige Nachricht"},
  };
  for (const auto& [text, error] : cases) {
    EXPECT_EQ(answer_of(send(text)), json(error).dump()) << text.substr(0, 80);
  }
  // None of these saves reached the store: the data folder was never made.
  EXPECT_FALSE(fs::exists(state_->data_dir.path()));
}

TEST_F(ServeInvoke, EveryCommandAnswersOnceFromItsLane) {
  EXPECT_EQ(answer_of(send(invoke("platform", "{}"))), "\"linux\"");
  EXPECT_EQ(answer_of(send(invoke("load_state", "{}"))), "{}");
  EXPECT_EQ(answer_of(send(invoke("data_file", "{}"))), json(data_file_path(state_->data_dir.path()).string()).dump());
  // Command names match only as written, so a capitalised name is not found and is answered with
  // an error text.
  EXPECT_EQ(answer_of(send(invoke("Platform", "{}"))), "\"Command Platform not found\"");
  EXPECT_EQ(answer_of(send(R"({"kind":"invoke","cmd":"platform"})")), "\"linux\"");
  // A name after the arguments still reaches its command, in the writer's order.
  const auto saved = send(R"({"kind":"invoke","args":{"data":{"n":1}},"cmd":"save_state"})");
  const auto loaded = send(R"({"kind":"invoke","args":{},"cmd":"load_state"})");
  EXPECT_EQ(answer_of(saved), "null");
  EXPECT_EQ(answer_of(loaded), R"({"n":1})");
  // Deep nesting in args makes even a now command's message invalid.
  EXPECT_EQ(answer_of(send(R"({"kind":"invoke","cmd":"platform","args":)" + std::string(200, '[') + "}")),
            "\"Ungültige Nachricht\"");
}

// The table's `now` commands named in their message's head answer at once, on the thread that
// hands the message over: the window's main loop.
TEST_F(ServeInvoke, EveryNowCommandAnswersBeforeItsMessageIsHandled) {
  // answers() is counted right after send returns, so each now command must have answered during
  // serve_invoke.
  for (const CommandEntry& command : command_table()) {
    if (command.mode != RunMode::now) continue;
    const auto out = send(invoke(command.name, "{}"));
    EXPECT_EQ(out->answers(), 1) << command.name;
  }
}

// A message that names its command only after its arguments is read on the
// writer, so even a `now` command waits there for the work handed over before.
TEST_F(ServeInvoke, ANowCommandNamedAfterItsArgumentsTakesItsTurnOnTheWriter) {
  std::promise<void> release;
  // Blocks the writer until release is set, so any work queued behind it cannot run yet.
  writer_.post([held = release.get_future().share()] { held.wait(); });
  const auto out = send(R"({"kind":"invoke","args":{},"cmd":"platform"})");
  // The platform command answers only after the writer is released, since its name comes after
  // args.
  EXPECT_EQ(out->answers(), 0);
  release.set_value();
  EXPECT_EQ(answer_of(out), "\"linux\"");
}

TEST_F(ServeInvoke, ACsvExportReadsALoneSurrogateAsAReplacementCharacter) {
  // Downloads named by the desktop's settings in a folder of the test's own.
  fs::create_directories(root_ / "config");
  fs::create_directories(root_ / "Downloads");
  // Points the desktop's Downloads folder into the test root through the config home that
  // user-dirs.dirs is read from.
  test::write_bytes(root_ / "config" / "user-dirs.dirs",
                    "XDG_DOWNLOAD_DIR=\"" + (root_ / "Downloads").string() + "\"\n");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);

  const auto exported = send(invoke("export_csv", R"({"csv":"Name\r\nx\uD800y"})"));
  const std::string answer = answer_of(exported);
  // The old environment is restored before any ASSERT, because an ASSERT returns early and would
  // leave the test's folder set for later tests.
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ASSERT_TRUE(exported->answer_ok()) << answer;
  const fs::path file = json::parse(answer).get<std::string>();
  EXPECT_EQ(file.parent_path(), root_ / "Downloads");
  // The file begins with the UTF-8 byte order mark and keeps the CRLF, with the lone surrogate
  // written as the replacement character.
  EXPECT_EQ(read_bytes(file), "\xEF\xBB\xBFName\r\nx\xEF\xBF\xBDy");
}

TEST_F(ServeInvoke, ALoadSentAfterSavesSeesTheLastOfThem) {
  std::vector<std::shared_ptr<RecordingResponder>> saves;
  // Twenty saves are queued before any answer is awaited.
  for (int n = 1; n <= 20; ++n) saves.push_back(send(invoke("save_state", R"({"data":{"n":)" + std::to_string(n) + "}}")));
  const auto loaded = send(invoke("load_state", "{}"));
  // The load, sent last, sees the twentieth save, so the writer runs work in the order it was
  // sent.
  EXPECT_EQ(answer_of(loaded), R"({"n":20})");
  for (const auto& save : saves) EXPECT_EQ(answer_of(save), "null");
}

}  // namespace
}  // namespace welm
