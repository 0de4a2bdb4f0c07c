/*
 * Runs the application's start with a toolkit that only records the steps asked of it. It checks
 * the order of those steps, that each failure stops the start at its own step, and which process
 * end the start returns. Each case sets XDG_DATA_HOME through a scoped environment, so the data
 * folder resolves below a temporary home. Further tests check that the data file is read ahead
 * only when this process owns the folder, and that setup failures are told apart by which HTTP
 * client could not be built.
 */
#include "shell/start_up.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "lib/data_file_writer.h"
#include "lib/stored_read_ahead.h"
#include "lib/temp_folder.h"
#include "support/scoped_environment.h"

namespace welm {
namespace {

namespace fs = std::filesystem;

// Notes each step the start asks of the toolkit.
class RecordingToolkit : public StartupToolkit {
 public:
  void record_launch(int argc, char**) override { steps.push_back("record launch of " + std::to_string(argc)); }
  void choose_painter() override { steps.push_back("choose painter"); }
  // Returns the case's display flag. False makes the start end right after this step with code
  // 101.
  bool open_display(const AppContext& context, int&, char**&) override {
    steps.push_back("open display for " + context.identifier);
    return display;
  }
  // Returns the case's owner result. Another copy's folder ends the start with code 0, and a
  // failure ends it with that failure's text.
  Result<FolderOwner, std::string> claim_data_folder(const DataFolder& data_dir) override {
    steps.push_back("claim " + data_dir.path().string());
    return owner;
  }
  void open_window(const AppContext& context, bool automation) override {
    steps.push_back("open window " + context.window.label + (automation ? " for automation" : ""));
  }
  void serve_app_state(std::shared_ptr<const AppState> state) override {
    steps.push_back("serve state of " + state->data_dir.path().string());
  }
  void run_main_loop() override { steps.push_back("main loop"); }

  // The defaults describe a plain successful start: the display opens and this process owns the
  // data folder.
  bool display = true;
  Result<FolderOwner, std::string> owner = FolderOwner::this_process;
  std::vector<std::string> steps;
};

TEST(StartUp, TheToolkitsStepsComeInTheirOrderAndAFailureEndsTheStartThere) {
  test::TempFolder home;
  // The data folder is the application identifier placed below the data home.
  const std::string data = (home.path() / "de.pemko.welm").string();
  struct Case {
    const char* label;
    std::vector<std::string> args;
    bool display;
    Result<FolderOwner, std::string> owner;
    std::optional<std::string> data_home;  // none: no folder can be resolved
    std::vector<std::string> steps;
    ProcessEnd end;
  };
  const Case cases[] = {
      {"a start", {"welm"}, true, FolderOwner::this_process, home.path().string(),
       {"record launch of 1", "choose painter", "open display for de.pemko.welm", "claim " + data, "open window main",
        "serve state of " + data, "main loop"},
       {0, ""}},
      {"driven by a test", {"welm", "--automation"}, true, FolderOwner::this_process, home.path().string(),
       {"record launch of 2", "choose painter", "open display for de.pemko.welm", "claim " + data,
        "open window main for automation", "serve state of " + data, "main loop"},
       {0, ""}},
      {"no display", {"welm"}, false, FolderOwner::this_process, home.path().string(),
       {"record launch of 1", "choose painter", "open display for de.pemko.welm"},
       {101, "Welm konnte nicht starten: cannot open display"}},
      {"a second copy", {"welm"}, true, FolderOwner::other_copy, home.path().string(),
       {"record launch of 1", "choose painter", "open display for de.pemko.welm", "claim " + data},
       {0, ""}},
      {"no lock", {"welm"}, true, fail(std::string("Die Sperrdatei ist ein Ordner")), home.path().string(),
       {"record launch of 1", "choose painter", "open display for de.pemko.welm", "claim " + data},
       {101, "Die Sperrdatei ist ein Ordner"}},
      // The window exists before the start-up hook finds that there is no data folder.
      {"no data folder", {"welm"}, true, FolderOwner::this_process, std::nullopt,
       {"record launch of 1", "choose painter", "open display for de.pemko.welm", "open window main"},
       {101, "Failed to setup app: error encountered during setup hook: unknown path"}},
  };
  for (const auto& c : cases) {
    // Restores the environment at the end of each pass, so no case's variables leak into the next.
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", c.data_home);
    // With no data home and a relative HOME, no data folder can be resolved, as the no data folder
    // case needs.
    if (!c.data_home) environment.set("HOME", "no/absolute/home");
    RecordingToolkit toolkit;
    toolkit.display = c.display;
    toolkit.owner = c.owner;
    // argv points into this copy of the strings, which must live through the run. The trailing
    // null ends argv as it does for main.
    std::vector<std::string> args = c.args;
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const ProcessEnd end = run_application(static_cast<int>(args.size()), argv.data(), toolkit);
    EXPECT_EQ(toolkit.steps, c.steps) << c.label;
    EXPECT_EQ(end.code, c.end.code) << c.label;
    EXPECT_EQ(end.message, c.end.message) << c.label;
  }
}

// The page's first call asks for the document: the start has the writer read it
// while the window is made, and only when the folder is this copy's.
TEST(StartUp, TheDataFileIsReadAheadForThePagesFirstCall) {
  test::TempFolder home;
  const fs::path data = home.path() / "de.pemko.welm";
  fs::create_directories(data);
  test::write_bytes(data / "welm.json", R"({"leads": {"node/1": {"name": "B\u00e4cker"}}, "searches": []})");
  const struct {
    const char* label;
    Result<FolderOwner, std::string> owner;
    bool read_ahead;
  } cases[] = {
      {"this copy's folder", FolderOwner::this_process, true},
      {"another copy's folder", FolderOwner::other_copy, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", home.path().string());
    RecordingToolkit toolkit;
    toolkit.owner = c.owner;
    std::string name = "welm";
    char* argv[] = {name.data(), nullptr};
    (void)run_application(1, argv, toolkit);
    // Waits for the shared writer to finish its queued work before looking for the read-ahead
    // result.
    data_file_writer().finish();
    const auto ahead = take_stored_document_read_ahead(data);
    EXPECT_EQ(ahead.has_value(), c.read_ahead);
    if (ahead) {
      EXPECT_EQ(*ahead, R"({"leads":{"node/1":{"name":"B\u00e4cker"}},"searches":[]})");
    }
  }
}

// The start tells the hook's failures apart by what failed, not by how the
// failure reads: only a site client that cannot be built has a stop of its own.
TEST(StartUp, AFailedSetupEndsTheProcessByWhatFailed) {
  test::TempFolder home;
  test::ScopedEnvironment environment;
  environment.set("XDG_DATA_HOME", home.path().string());
  const std::string setup_failed = "Failed to setup app: error encountered during setup hook: ";
  struct Case {
    const char* label;
    HttpClientSettings (*failing)();  // the client that cannot be built
    std::string error;
    std::string message;
  };
  // The third case gives the api client an error worded like the site client's stop. It shows the
  // message follows which client failed, not how the error reads.
  const Case cases[] = {
      {"the site client", &site_client_settings, "kaputt", "HTTP-Client: kaputt"},
      {"the api client", &api_client_settings, "kaputt", setup_failed + "kaputt"},
      {"the api client, worded like the site client's stop", &api_client_settings, "HTTP-Client: kaputt",
       setup_failed + "HTTP-Client: kaputt"},
  };
  for (const auto& c : cases) {
    // Refuses only the client whose user agent equals that of the case's settings, so the clients
    // are told apart by user agent. Every other client is built normally.
    const ClientBuilder build = [&c](HttpClientSettings settings) -> Result<std::shared_ptr<const HttpClient>, std::string> {
      if (settings.user_agent == c.failing().user_agent) return fail(c.error);
      return HttpClient::build(std::move(settings));
    };
    RecordingToolkit toolkit;
    std::string program = "welm";
    char* argv[] = {program.data(), nullptr};
    // The builder is passed as the fourth argument, in place of the one the start uses otherwise.
    const ProcessEnd end = run_application(1, argv, toolkit, build);
    // The window is open, the state never served.
    EXPECT_EQ(toolkit.steps.back(), "open window main") << c.label;
    EXPECT_EQ(end.code, 101) << c.label;
    EXPECT_EQ(end.message, c.message) << c.label;
  }
}

}  // namespace
}  // namespace welm
