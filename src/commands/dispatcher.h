#pragma once
// The one place where a command name meets its code and the road its calls take.
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "lib/call.h"
#include "lib/data_file_writer.h"

namespace welm {

// The table's entry of `name`, or nothing for a name the program does not know.
const CommandEntry* find_command(std::string_view name);

// The names of the commands the data file's writer serves.
std::vector<std::string> writer_command_names();

// Serves one call where its command's mode says: a `now` command answers
// before this returns, a `task` starts detached on the worker pool, a
// `writer` command queues on `writer`, a save there too, to be served with
// the saves queued right behind it.
// False for a name the table does not know; the caller then answers with
// `command_not_found_text`.
bool serve_command(IncomingCall call, DataFileWriter& writer = data_file_writer());

// `serve_command` for a call whose arguments are read already.
bool dispatch_command(Call call, DataFileWriter& writer = data_file_writer());

// Serves the call of a `writer` command here and now, as `writer` would in
// its turn: for a call taken on the writer's thread already. A save is served
// alone, with `writer`'s store.
bool run_command_here(IncomingCall call, DataFileWriter& writer);

std::string command_not_found_text(const std::string& name);

}  // namespace welm
