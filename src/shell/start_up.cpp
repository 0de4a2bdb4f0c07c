#include "shell/start_up.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "lib/data_file_writer.h"
#include "lib/http_client.h"
#include "lib/run_time.h"
#include "lib/setup.h"
#include "lib/stored_read_ahead.h"

namespace welm {

namespace {

// A site client that cannot be built stops the program on its own; every other
// failure of the hook is the shell's failed setup.
ProcessEnd end_of_failed_setup(const SetupError& error) {
  if (error.kind == SetupError::Kind::site_client) return {101, "HTTP-Client: " + error.text};
  return {101, "Failed to setup app: error encountered during setup hook: " + error.text};
}

}  // namespace

ProcessEnd run_application(int argc, char** argv, StartupToolkit& toolkit, const ClientBuilder& build_client) {
  allocate_large_blocks_apart();
  toolkit.record_launch(argc, argv);
  // Before any thread: the choice is an environment variable.
  toolkit.choose_painter();
  // The HTTP library's one-time set-up (TLS included) runs beside the window's; the
  // start-up hook that builds the clients then finds it done.
  std::thread(prepare_http_clients).detach();
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;

  static const AppContext context = build_context_on_thread();
  if (!toolkit.open_display(context, argc, argv)) return {101, "Welm konnte nicht starten: cannot open display"};

  // One copy per data folder: a second one would race the first on the data
  // file. The folder found for its lock is the one the state hands to every
  // load and save, never looked up again. A folder that cannot be resolved
  // fails in the start-up hook below.
  const auto data_folder = resolve_data_folder();
  if (data_folder) {
    const auto owner = toolkit.claim_data_folder(*data_folder);
    if (!owner) return {101, owner.error()};
    if (*owner == FolderOwner::other_copy) return {};
    // The page's first call asks for the document: the writer reads it while the window is made.
    // It reads the folder found for the lock, as every later load and save does.
    data_file_writer().post([folder = *data_folder] { read_stored_document_ahead(folder); });
  }

  // The window exists, and its page is loading, before the start-up hook runs; the page
  // reaches no command before the main loop runs, and by then the state is served.
  toolkit.open_window(context, automation);
  auto state = setup_app_state(data_folder, build_client);
  if (!state) return end_of_failed_setup(state.error());
  toolkit.serve_app_state(*state);
  toolkit.run_main_loop();
  // Closing the window ends the program; running tasks are abandoned with it,
  // but saves the page sent before are written first.
  data_file_writer().finish();
  return {};
}

void end_process(const ProcessEnd& end) {
  if (end.code == 0) {
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "%s\n", end.message.c_str());
    std::fflush(stderr);
  }
  std::_Exit(end.code);
}

}  // namespace welm
