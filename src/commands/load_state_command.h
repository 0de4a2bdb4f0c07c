#pragma once
#include "lib/call.h"

namespace welm {

// `load_state`: the stored document as the data file's store reads it; it
// never fails.
void command_load_state(const Call& call);

}  // namespace welm
