#pragma once
// One row of the command table: a command's name, where its calls run and
// what serves them.
#include <string>

#include <nlohmann/json.hpp>

#include "lib/call.h"
#include "lib/data_file_writer.h"
#include "lib/result.h"

namespace welm {

// Where a command runs. The message of a call is read there too: it may hold
// a whole document, and only `now` commands take none worth the name.
enum class RunMode {
  now,     // on the thread that hands the call over: the window's main loop, or the
           // writer for a message that names its command only after its arguments
  task,    // as a task on the worker pool
  writer,  // on the data file's writer, in the order the calls arrive
};

// How a command whose calls are saves of the data file serves them. Every
// save is served by `serve`: the saves that queued up behind a slow disk
// together, any other alone.
struct SaveCommand {
  // The document of a call with the given arguments, or the call's refusal.
  Result<nlohmann::json, std::string> (*document)(nlohmann::json args);
  // The refusal of a message nested deeper than it may be: its document is
  // deeper than a stored one may be.
  const char* too_deep_text;
  // Stores the newest storable of the saves handed over and answers each.
  DataFileWriter::SaveBatch serve;
};

struct CommandEntry {
  const char* name;
  RunMode mode;
  // Serves one call whose arguments are read; none on a row of saves.
  CommandFn run = nullptr;
  // Set on a `writer` row whose calls are saves, which it serves instead of `run`.
  const SaveCommand* saves = nullptr;
};

}  // namespace welm
