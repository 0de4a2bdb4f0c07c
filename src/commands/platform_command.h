#pragma once
#include "lib/call.h"

namespace welm {

// The build's own operating system, as the page chooses its update path by it.
const char* build_platform();

void command_platform(const Call& call);

}  // namespace welm
