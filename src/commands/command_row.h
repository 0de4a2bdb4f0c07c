#pragma once
// One row of the command table: a command's name, where its calls run and
// what serves them.
#include "lib/call.h"
#include "lib/data_file_writer.h"

namespace welm {

// Where a command runs. The message of a call is read there too: it may hold
// a whole document, and only `now` commands take none worth the name.
enum class RunMode {
  now,     // on the thread that hands the call over: the window's main loop, or the
           // writer for a message that names its command only after its arguments
  task,    // as a task on the worker pool
  writer,  // on the data file's writer, in the order the calls arrive
};

// How the calls of a command that saves the data file are read. The writer
// takes such saves that queue up behind a slow disk together.
struct SaveReading {
  // The document of a call with the given arguments, or the call's refusal.
  DocumentReader document;
  // The refusal of a message nested deeper than it may be: its document is
  // deeper than a stored one may be.
  const char* too_deep_text;
};

struct CommandEntry {
  const char* name;
  RunMode mode;
  // Serves one call whose arguments are read.
  CommandFn run;
  // Set on a `writer` row whose calls are saves: they take the writer's
  // merged road, their documents read as this says.
  const SaveReading* saves = nullptr;
};

}  // namespace welm
