#pragma once
// The program's start, in its order. The steps without a toolkit run here;
// the toolkit's own come from `StartupToolkit`, so that another web-view
// backend starts the same way.
#include <filesystem>
#include <memory>
#include <string>

#include "lib/app_state.h"
#include "lib/result.h"
#include "lib/setup.h"
#include "shell/app_context.h"

namespace welm {

enum class FolderOwner {
  this_process,  // it now serves the folder
  other_copy,    // a running copy does, and has been asked to come to the front
                 // (over the session bus, when there is one): this one ends
};

class StartupToolkit {
 public:
  virtual ~StartupToolkit() = default;
  // Keeps the program file and its arguments for a restart.
  virtual void record_launch(int argc, char** argv) = 0;
  // Settings the web engine reads from the environment: before any thread starts.
  virtual void choose_painter() = 0;
  // Names the program for the desktop and opens the display; false without one.
  virtual bool open_display(const AppContext& context, int& argc, char**& argv) = 0;
  // One copy per data folder; fails with the German text the user is shown.
  // The folder is reached here (`DataFolder::reach`), its lock beside it.
  virtual Result<FolderOwner, std::string> claim_data_folder(const DataFolder& data_dir) = 0;
  // Window `main`, its page loading.
  virtual void open_window(const AppContext& context, bool automation) = 0;
  // The page's commands are served from here on.
  virtual void serve_app_state(std::shared_ptr<const AppState> state) = 0;
  // Returns when the window is closed.
  virtual void run_main_loop() = 0;
};

// How the process ends: its exit code and, when the start failed, what it says on standard error.
struct ProcessEnd {
  int code = 0;
  std::string message;
};

// Starts the program through `toolkit` and runs it until its window is closed;
// the start-up hook builds its HTTP clients with `build_client`.
ProcessEnd run_application(int argc, char** argv, StartupToolkit& toolkit,
                           const ClientBuilder& build_client = &HttpClient::build);

// Ends the process as `end` says; nothing else of it runs any more.
[[noreturn]] void end_process(const ProcessEnd& end);

}  // namespace welm
