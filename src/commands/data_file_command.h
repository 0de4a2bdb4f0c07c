#pragma once
#include "lib/call.h"

namespace welm {

// `data_file`: the data file's full path, whether or not the file is there.
void command_data_file(const Call& call);

}  // namespace welm
