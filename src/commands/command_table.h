#pragma once
#include <span>

#include "commands/dispatcher.h"

namespace welm {

// Every command of the program; a name missing here is answered "not found".
std::span<const CommandEntry> command_table();

}  // namespace welm
