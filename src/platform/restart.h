#pragma once
// Restarting the program: the executable path is recorded at start-up, so a
// replaced executable (after an update) is the one that starts.
#include <string>
#include <vector>

#include "lib/result.h"

namespace welm {

void record_launch(int argc, char** argv);
const std::string& recorded_executable();

// Starts the recorded executable with the recorded arguments; the caller ends
// this process once it succeeded.
Result<Nothing, std::string> spawn_replacement();

}  // namespace welm
