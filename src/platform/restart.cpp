/*
 * Records the executable path and arguments at start-up, and later spawns a new copy of the
 * program with them. The new process's environment carries this process's ID under
 * replaced_process_variable and drops the painter variable this process set itself.
 * spawn_replacement uses only what record_launch stored.
 */
#include "platform/restart.h"

#include <glib.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/painting_choice.h"
#include "platform/single_instance.h"

namespace welm {

namespace {
std::string executable;
std::vector<std::string> arguments;
}  // namespace

void record_launch(int argc, char** argv) {
  char buffer[PATH_MAX];
  // readlink does not add a terminating zero, so the returned length builds the string. If it
  // fails, argv[0] is used, and "welm" when there is none.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  executable = length > 0 ? std::string(buffer, static_cast<size_t>(length)) : (argc > 0 ? argv[0] : "welm");
  // A replaced executable shows as "(deleted)" on the old inode; the path is what counts.
  const std::string deleted = " (deleted)";
  // For example "/opt/welm/welm (deleted)" becomes "/opt/welm/welm"; a path made only of the
  // suffix is left as it is.
  if (executable.size() > deleted.size() && executable.ends_with(deleted)) {
    executable.resize(executable.size() - deleted.size());
  }
  // argv[0] is skipped; argc 0 records no arguments.
  arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
}

const std::string& recorded_executable() { return executable; }

Result<Nothing, std::string> spawn_replacement() {
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(executable.c_str()));
  for (auto& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  // The new copy waits for this one to end before it claims the data folder.
  gchar** environment = g_environ_setenv(g_get_environ(), replaced_process_variable,
                                         std::to_string(::getpid()).c_str(), TRUE);
  if (const char* variable = own_painter_variable()) environment = g_environ_unsetenv(environment, variable);
  GError* error = nullptr;
  const bool spawned =
      g_spawn_async(nullptr, argv.data(), environment, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  // The environment list is freed whether or not the spawn succeeded.
  g_strfreev(environment);
  if (!spawned) {
    std::string text = error ? error->message : "Neustart fehlgeschlagen";
    g_clear_error(&error);
    return fail(text);
  }
  return Nothing{};
}

}  // namespace welm
