#include "platform/application.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "lib/data_file_writer.h"
#include "lib/http_client.h"
#include "lib/setup.h"
#include "platform/painting_choice.h"
#include "platform/restart.h"
#include "platform/single_instance.h"
#include "platform/web_window.h"
#include "shell/app_context.h"

namespace welm {

namespace {

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace

int start_application(int argc, char** argv) {
  record_launch(argc, argv);
  // Before any thread: the choice is an environment variable.
  choose_painter();
  // The HTTP library's one-time set-up (TLS included) runs beside the window's; the
  // start-up hook that builds the clients then finds it done.
  std::thread(prepare_http_clients).detach();
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;

  static const AppContext context = build_context_on_thread();
  // Named before GTK starts, so the window's class matches the desktop entry.
  g_set_prgname(context.identifier.c_str());
  g_set_application_name(context.product_name.c_str());
  if (!gtk_init_check(&argc, &argv)) stop("Welm konnte nicht starten: cannot open display");

  // One copy per data folder: a second one would race the first on the data
  // file. A folder that cannot be resolved fails in the start-up hook below.
  if (const auto data_dir = resolve_data_dir()) {
    const auto owner = claim_data_folder(*data_dir);
    if (!owner) stop(owner.error());
    if (*owner == FolderOwner::other_copy) {
      std::fflush(stdout);
      std::_Exit(0);
    }
  }

  // The window exists, and its page is loading, before the start-up hook runs; the page
  // reaches no command before the main loop runs, and by then the state is served.
  static WebWindow window(context, automation);
  window.load_start_page();
  present_on_activation(GTK_WINDOW(window.window()));
  auto state = setup_app_state();
  if (!state) {
    if (state.error().rfind("HTTP-Client", 0) == 0) stop(state.error());
    stop("Failed to setup app: error encountered during setup hook: " + state.error());
  }
  window.serve_state(*state);
  gtk_main();
  // Closing the window ends the program; running tasks are abandoned with it,
  // but saves the page sent before are written first.
  data_file_writer().finish();
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace welm
