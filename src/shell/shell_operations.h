#pragma once
// What the page may ask of the window besides the program's commands: the
// version, the link opener, a restart and the updater. One table of {name,
// handler} is both what the page of window `main` is granted (access.cpp) and
// what serves it; a handler reads its arguments and answers, and reaches the
// desktop only through `Desktop`.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/app_state.h"
#include "lib/data_file_writer.h"
#include "shell/app_context.h"
#include "shell/desktop.h"
#include "shell/message_reply.h"

namespace welm {

// True for an operation the table serves.
bool is_shell_operation(std::string_view name);

class ShellOperations {
 public:
  // `writer` is finished before a restart, so the new copy loads what the page saved.
  ShellOperations(const AppContext& context, Desktop& desktop, DataFileWriter& writer);
  ~ShellOperations();
  ShellOperations(const ShellOperations&) = delete;
  ShellOperations& operator=(const ShellOperations&) = delete;
  // The update check reads the release origin and its client from here; set once, before the main loop runs.
  void serve_app_state(std::shared_ptr<const AppState> state);

  // Runs an admitted operation with its whole `message`; the answer may come
  // later, through the reply's responder.
  void run(const std::string& operation, const nlohmann::json& message, std::shared_ptr<MessageReply> reply);

  struct Shared;  // what the handlers share, defined beside them

 private:
  std::unique_ptr<Shared> shared_;
};

}  // namespace welm
