/*
 * Answers the stored document as text, passing the current wall-clock time in milliseconds since
 * the epoch to the store's read.
 */
#include "commands/load_state_command.h"

#include <chrono>

#include "lib/stored_read_ahead.h"

namespace welm {

void command_load_state(const Call& call) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  call.resolve_text(load_stored_document(call.app_state().data_dir, now.count()));
}

}  // namespace welm
