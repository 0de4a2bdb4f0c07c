#pragma once
#include <span>

#include "commands/command_row.h"

namespace welm {

// Every command of the program and how it is served; a name missing here is
// answered "not found". A new command needs a row here and its own file.
std::span<const CommandEntry> command_table();

}  // namespace welm
