#include "commands/dispatcher.h"

#include <exception>
#include <span>

#include "commands/command_table.h"
#include "lib/run_time.h"

namespace welm {

namespace {

// Runs a command so that it answers exactly once, whatever happens inside it.
void run_guarded(const CommandEntry& entry, const Call& call) {
  try {
    entry.run(call);
  } catch (const std::exception& error) {
    call.reject(std::string("Interner Fehler: ") + error.what());
  } catch (...) {
    call.reject("Interner Fehler");
  }
  if (!call.answered()) call.reject("Interner Fehler: keine Antwort");
}

}  // namespace

std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

bool dispatch_command(Call call) {
  const std::string& name = call.name();
  if (name.size() < 6 || name.size() > 14) return false;
  for (const CommandEntry& entry : command_table()) {
    if (name != entry.name) continue;
    if (entry.mode == RunMode::now) {
      run_guarded(entry, call);
    } else {
      spawn_task([entry, call = std::move(call)] { run_guarded(entry, call); });
    }
    return true;
  }
  return false;
}

}  // namespace welm
