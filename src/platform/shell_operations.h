#pragma once
// The shell operations the page may call besides the program's commands:
// version, link opener, restart and updater.
#include <webkit2/webkit2.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "platform/page_channel.h"
#include "shell/app_context.h"

namespace welm {

class ShellOperations {
 public:
  ShellOperations(const AppContext& context, WebKitWebView* view);
  ~ShellOperations();
  void serve_state(std::shared_ptr<const AppState> state) { state_ = std::move(state); }

  // Runs an admitted operation; the reply may come later from another thread.
  void run(const std::string& operation, const nlohmann::json& message, std::shared_ptr<PageReply> reply);

 private:
  struct Updates;
  void check_update(std::shared_ptr<PageReply> reply);
  void download_and_install_update(const std::string& channel, std::shared_ptr<PageReply> reply);
  const AppContext& context_;
  WebKitWebView* view_;
  std::shared_ptr<const AppState> state_;
  std::unique_ptr<Updates> updates_;
};

}  // namespace welm
