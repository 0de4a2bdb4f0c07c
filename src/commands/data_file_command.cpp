/*
 * Answers the data file's full path under the app's data directory as a string.
 */
#include "commands/data_file_command.h"

#include "lib/store.h"

namespace welm {

void command_data_file(const Call& call) {
  call.resolve(nlohmann::json(data_file_path(call.app_state().data_dir.path()).string()));
}

}  // namespace welm
