#include "commands/command_table.h"

#include "commands/platform_command.h"

namespace welm {

std::span<const CommandEntry> command_table() {
  static const CommandEntry table[] = {
      {"platform", RunMode::now, &command_platform},
  };
  return table;
}

}  // namespace welm
