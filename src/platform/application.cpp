/*
 * Binds the shell's start-up steps to GTK and WebKitGTK. GtkStartup implements each StartupToolkit
 * step, and run_application calls them in the shell's order. The window lives in an optional that
 * open_window fills. serve_app_state dereferences it, so that step must come after open_window.
 */
#include "platform/application.h"

#include <gtk/gtk.h>

#include <optional>

#include "platform/painting_choice.h"
#include "platform/restart.h"
#include "platform/single_instance.h"
#include "platform/web_window.h"
#include "shell/start_up.h"

namespace welm {

namespace {

// The WebKitGTK steps of start-up; their order is the shell's.
class GtkStartup final : public StartupToolkit {
 public:
  void record_launch(int argc, char** argv) override { welm::record_launch(argc, argv); }
  void choose_painter() override { welm::choose_painter(); }

  bool open_display(const AppContext& context, int& argc, char**& argv) override {
    // Named before GTK starts, so the window's class matches the desktop entry.
    g_set_prgname(context.identifier.c_str());
    g_set_application_name(context.product_name.c_str());
    // gtk_init_check returns false when no display can be opened instead of ending the process,
    // and it may remove the GTK options it consumed from argc and argv.
    return gtk_init_check(&argc, &argv);
  }

  Result<FolderOwner, std::string> claim_data_folder(const DataFolder& data_dir) override {
    return welm::claim_data_folder(data_dir);
  }

  void open_window(const AppContext& context, bool automation) override {
    window_.emplace(context, automation);
    window_->load_start_page();
    present_on_activation(GTK_WINDOW(window_->window()));
  }

  void serve_app_state(std::shared_ptr<const AppState> state) override { window_->serve_app_state(std::move(state)); }
  void run_main_loop() override { gtk_main(); }

 private:
  std::optional<WebWindow> window_;
};

}  // namespace

int start_application(int argc, char** argv) {
  // Static, so the toolkit and the window it holds outlive the main loop. The result of
  // run_application goes to end_process.
  static GtkStartup toolkit;
  end_process(run_application(argc, argv, toolkit));
}

}  // namespace welm
