#pragma once
// The one place where a command name meets its code.
#include "lib/call.h"

namespace welm {

using CommandFn = void (*)(const Call&);

enum class RunMode { now, task };

struct CommandEntry {
  const char* name;
  RunMode mode;
  CommandFn run;
};

// Dispatches one call: commands run `now` answer before this returns, `task`
// ones start detached on the worker pool. Returns false for an unknown name;
// the caller then answers with `command_not_found_text`.
bool dispatch_command(Call call);

std::string command_not_found_text(const std::string& name);

}  // namespace welm
