#pragma once
#include "lib/call.h"

namespace welm {

// `latest_release`: the product's version file as the server wrote it.
void command_latest_release(const Call& call);

}  // namespace welm
