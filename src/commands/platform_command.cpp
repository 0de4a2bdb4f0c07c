/*
 * Answers the operating system chosen at compile time: windows, macos, or linux for anything else.
 */
#include "commands/platform_command.h"

namespace welm {

const char* build_platform() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#else
  return "linux";
#endif
}

void command_platform(const Call& call) { call.resolve(nlohmann::json(build_platform())); }

}  // namespace welm
