#pragma once
#include "lib/call.h"

namespace welm {

// `export_csv` (csv): writes the text into today's file in the Downloads
// folder and answers the file's full path.
void command_export_csv(const Call& call);

}  // namespace welm
