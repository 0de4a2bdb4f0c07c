#pragma once
// One row of the command table: a command's name, where its calls run and
// what serves them.
#include "lib/call.h"

namespace welm {

// Where a command runs. The message of a call is read there too: it may hold
// a whole document, and only `now` commands take none worth the name.
enum class RunMode {
  now,     // on the thread that hands the call over: the window's main loop
  task,    // as a task on the worker pool
  writer,  // on the data file's writer, in the order the calls arrive
};

struct CommandEntry {
  const char* name;
  RunMode mode;
  // Serves one call whose arguments are read.
  CommandFn run;
};

}  // namespace welm
