#pragma once

namespace welm {

// Builds the window on the embedded page and runs its event loop.
int start_application(int argc, char** argv);

}  // namespace welm
