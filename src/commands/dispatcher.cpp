/*
 * Routes each call to its command by run mode. A `now` command runs on the calling thread and a
 * `task` runs as a detached task. A `writer` command is queued on the data file's writer, and a
 * save is wrapped as a pending save whose document is read only when the writer serves it.
 * dispatch_command wraps a call whose arguments are parsed already as an IncomingCall.
 */
#include "commands/dispatcher.h"

#include <span>

#include "lib/run_time.h"

namespace welm {

const CommandEntry* find_command(std::string_view name) {
  for (const CommandEntry& entry : command_table()) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

std::vector<std::string> writer_command_names() {
  std::vector<std::string> names;
  for (const CommandEntry& entry : command_table()) {
    if (entry.mode == RunMode::writer) names.emplace_back(entry.name);
  }
  return names;
}

std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

namespace {

// A save reads its message's arguments, then its document from them.
PendingSave pending_save(IncomingCall call, const SaveCommand& saves) {
  // The answering Call gets empty arguments; the real ones are read lazily, through read_args and
  // then `document`, when the writer serves the save.
  Call answers(call.name, nlohmann::json::object(), call.responder, call.app_state);
  return PendingSave{std::move(answers),
                     [read = std::move(call.read_args), document = saves.document]()
                         -> Result<nlohmann::json, std::string> {
                       auto args = read();
                       if (!args) return fail(args.error());
                       return document(std::move(*args));
                     }};
}

}  // namespace

bool serve_command(IncomingCall call, DataFileWriter& writer) {
  const CommandEntry* entry = find_command(call.name);
  if (!entry) return false;
  switch (entry->mode) {
    case RunMode::now:
      // The command runs only if its arguments could be read.
      if (auto read = call.read()) run_answering_once(entry->run, *read);
      break;
    case RunMode::task: {
      // Made before `call` is moved into the task, so the call can still be refused when no thread
      // starts.
      Call refusal(call.name, nlohmann::json::object(), call.responder, call.app_state);
      const bool started = spawn_task([call = std::move(call), run = entry->run] {
        if (auto read = call.read()) run_answering_once(run, *read);
      });
      if (!started) refusal.reject(no_thread_text);
      break;
    }
    case RunMode::writer:
      if (entry->saves) {
        writer.post_save(pending_save(std::move(call), *entry->saves), entry->saves->serve);
      } else {
        writer.post_call(std::move(call), entry->run);
      }
      break;
  }
  return true;
}

bool dispatch_command(Call call, DataFileWriter& writer) {
  // The reader is set on the next line; it returns a copy of the arguments already held.
  IncomingCall incoming{call.name(), nullptr, call.shared_responder(), call.shared_app_state()};
  incoming.read_args = [args = call.args()]() -> Result<nlohmann::json, std::string> { return args; };
  return serve_command(std::move(incoming), writer);
}

bool run_command_here(IncomingCall call, DataFileWriter& writer) {
  const CommandEntry* entry = find_command(call.name);
  if (!entry) return false;
  // Unlike serve_command, the run mode is not checked: any command found runs on this thread.
  if (entry->saves) {
    writer.save_here(pending_save(std::move(call), *entry->saves), entry->saves->serve);
  } else if (auto read = call.read()) {
    run_answering_once(entry->run, *read);
  }
  return true;
}

}  // namespace welm
