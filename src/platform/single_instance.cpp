#include "platform/single_instance.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/data_folder_lock.h"

namespace welm {

namespace {

// Held for the process's life; the system releases both when it ends.
DataFolderLock folder_lock;
GApplication* application = nullptr;
// The bus name of a folder whose lock is ours: taken once the window's page is loading.
std::string pending_bus_name;

// A restarted program starts while the old one is still ending: it waits
// (briefly) for that copy to end instead of taking it for a second start.
void wait_for_replaced_process() {
  const char* value = std::getenv(replaced_process_variable);
  if (!value) return;
  const std::string text = value;
  ::unsetenv(replaced_process_variable);  // not handed on to anything this process starts
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  // Only the parent is waited for: any other process of that number is not the old copy.
  if (error != std::errc() || end != text.data() + text.size() || pid <= 1 || ::getppid() != pid) return;
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return;
  pollfd ended{process, POLLIN, 0};
  while (::poll(&ended, 1, 10'000) < 0 && errno == EINTR) {
  }
  ::close(process);
}

// Registers under the folder's bus name; none when there is no session bus.
GApplication* register_on_bus(const std::string& id) {
  if (!g_application_id_is_valid(id.c_str())) return nullptr;
  GApplication* app = G_APPLICATION(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    g_clear_error(&error);
    g_object_unref(app);
    return nullptr;
  }
  return app;
}

// Hands this start's activation (with the desktop's start-up token) to the
// copy that owns the folder; sent before this process ends.
void activate_owner(GApplication* app) {
  g_application_activate(app);
  if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
}

}  // namespace

Result<FolderOwner, std::string> claim_data_folder(const DataFolder& data_dir) {
  wait_for_replaced_process();
  folder_lock = DataFolderLock::take(data_dir);
  switch (folder_lock.outcome()) {
    case DataFolderLock::Outcome::held:
      // The folder is ours whatever the bus says. Reaching the bus takes a while
      // (without one, the attempt to start one): the name is taken once the
      // page is loading, still before any activation could be handled.
      pending_bus_name = instance_application_id(data_dir.found());
      return FolderOwner::this_process;
    case DataFolderLock::Outcome::unavailable:
      // Neither this copy nor any other can prove it is alone: a bus name
      // would not do, a copy without a session bus never sees it.
      return fail(folder_lock.problem());
    case DataFolderLock::Outcome::held_elsewhere:
      break;
  }
  GApplication* app = register_on_bus(instance_application_id(data_dir.found()));
  if (app && g_application_get_is_remote(app)) {
    activate_owner(app);
  } else {
    // Without a session bus the other window cannot be asked to come forward.
    std::fprintf(stderr, "Welm läuft bereits mit dem Datenordner %s\n", data_dir.path().c_str());
    std::fflush(stderr);
  }
  return FolderOwner::other_copy;
}

void present_on_activation(GtkWindow* window) {
  if (!pending_bus_name.empty()) {
    GApplication* app = register_on_bus(pending_bus_name);
    pending_bus_name.clear();
    // A copy that is just ending may hold the name a moment longer: the folder is ours anyway.
    if (app && g_application_get_is_remote(app)) {
      g_object_unref(app);
      app = nullptr;
    }
    application = app;
  }
  if (!application) return;
  g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication*, gpointer target) {
                     gtk_window_present(GTK_WINDOW(target));
                   }),
                   window);
}

}  // namespace welm
