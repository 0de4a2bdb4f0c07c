#include "platform/restart.h"

#include <glib.h>
#include <unistd.h>

#include <climits>

namespace welm {

namespace {
std::string executable;
std::vector<std::string> arguments;
}  // namespace

void record_launch(int argc, char** argv) {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  executable = length > 0 ? std::string(buffer, static_cast<size_t>(length)) : (argc > 0 ? argv[0] : "welm");
  // A replaced executable shows as "(deleted)" on the old inode; the path is what counts.
  const std::string deleted = " (deleted)";
  if (executable.size() > deleted.size() && executable.ends_with(deleted)) {
    executable.resize(executable.size() - deleted.size());
  }
  arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
}

const std::string& recorded_executable() { return executable; }

Result<bool, std::string> spawn_replacement() {
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(executable.c_str()));
  for (auto& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    std::string text = error ? error->message : "Neustart fehlgeschlagen";
    g_clear_error(&error);
    return fail(text);
  }
  return true;
}

}  // namespace welm
