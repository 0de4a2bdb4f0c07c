/*
 * Implements the shell's Desktop interface by forwarding each call to a free function of the same
 * name, keeping no state of its own.
 */
#include "platform/gtk_desktop.h"

#include <cstdlib>

#include "platform/link_opener.h"
#include "platform/main_queue.h"
#include "platform/restart.h"
#include "shell/updater.h"

namespace welm {

Result<Nothing, std::string> GtkDesktop::open_uri(const std::string& uri) { return welm::open_uri(uri); }

void GtkDesktop::reveal_item_in_dir(const std::string& path, std::function<void(Result<Nothing, std::string>)> done) {
  welm::reveal_item_in_dir(path, std::move(done));
}

Result<Nothing, std::string> GtkDesktop::spawn_replacement() { return welm::spawn_replacement(); }

void GtkDesktop::exit_from_main_loop() {
  // Posted so that the exit runs on the main loop after the current work returns. std::_Exit ends
  // with status 0 without running atexit handlers or static destructors.
  post_to_main([] { std::_Exit(0); });
}

std::string GtkDesktop::executable() const { return recorded_executable(); }

std::string_view GtkDesktop::update_public_key() const { return compiled_update_public_key(); }

}  // namespace welm
