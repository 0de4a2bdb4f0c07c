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

bool serve_command(IncomingCall call, DataFileWriter& writer) {
  const CommandEntry* entry = find_command(call.name);
  if (!entry) return false;
  switch (entry->mode) {
    case RunMode::now:
      if (auto read = call.read()) run_answering_once(entry->run, *read);
      break;
    case RunMode::task: {
      Call refusal(call.name, nlohmann::json::object(), call.responder, call.state);
      const bool started = spawn_task([call = std::move(call), run = entry->run] {
        if (auto read = call.read()) run_answering_once(run, *read);
      });
      if (!started) refusal.reject(no_thread_text);
      break;
    }
    case RunMode::writer:
      if (entry->saves) {
        writer.post_save(std::move(call), entry->saves->document);
      } else {
        writer.post_call(std::move(call), entry->run);
      }
      break;
  }
  return true;
}

bool dispatch_command(Call call, DataFileWriter& writer) {
  IncomingCall incoming{call.name(), nullptr, call.shared_responder(), call.shared_state()};
  incoming.read_args = [args = call.args()]() -> Result<nlohmann::json, std::string> { return args; };
  return serve_command(std::move(incoming), writer);
}

bool run_command_here(const Call& call) {
  const CommandEntry* entry = find_command(call.name());
  if (!entry) return false;
  run_answering_once(entry->run, call);
  return true;
}

}  // namespace welm
