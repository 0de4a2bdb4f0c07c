/*
 * Hands a URI to the desktop's default handler, and shows a file in its folder through the session
 * bus's file-manager interface. Both paths remove the variable that own_painter_variable() reports
 * from the environment the started program inherits. reveal_item_in_dir owns a heap Reveal from
 * its start until `done` has run. That happens either at once when no bus connects, or in the bus
 * reply's callback; a failed or unanswered ShowItems call falls back to opening the folder itself.
 */
#include "platform/link_opener.h"

#include <gio/gio.h>

#include <filesystem>

#include "platform/painting_choice.h"

namespace welm {

Result<Nothing, std::string> open_uri(const std::string& uri) {
  GAppLaunchContext* context = g_app_launch_context_new();
  // The launch context carries the environment the handler starts with, so removing the painter
  // variable here leaves this process's own environment as it is.
  if (const char* variable = own_painter_variable()) g_app_launch_context_unsetenv(context, variable);
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
  g_object_unref(context);
  if (!launched) {
    // GIO may report failure without setting an error, so a fixed text is used then.
    std::string text = error ? error->message : "unbekannter Fehler";
    g_clear_error(&error);
    return fail(text);
  }
  return Nothing{};
}

namespace {

struct Reveal {
  std::string folder_uri;
  std::function<void(Result<Nothing, std::string>)> done;
};

// Reports the outcome of opening the folder and frees the Reveal; apart from the reply callback's
// success branch, every path that creates one ends here.
void open_folder_instead(Reveal* reveal) {
  reveal->done(open_uri(reveal->folder_uri));
  delete reveal;
}

}  // namespace

void reveal_item_in_dir(const std::string& path, std::function<void(Result<Nothing, std::string>)> done) {
  namespace fs = std::filesystem;
  const fs::path item(path);
  gchar* uri = g_filename_to_uri(item.c_str(), nullptr, nullptr);
  gchar* folder = g_filename_to_uri(item.parent_path().c_str(), nullptr, nullptr);
  if (!uri || !folder) {
    g_free(uri);
    g_free(folder);
    // Either conversion fails, for example for a path that is not absolute; `done` then runs
    // before this function returns.
    return done(fail(std::string("Ungültiger Pfad")));
  }
  auto* reveal = new Reveal{folder, std::move(done)};
  g_free(folder);

  // The desktop's file-manager interface selects the file in its folder.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    g_free(uri);
    return open_folder_instead(reveal);
  }
  const gchar* uris[] = {uri, nullptr};
  // The call times out after 3000 ms, and the callback then gets no reply and opens the folder
  // instead.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Reveal*>(data);
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (!reply) return open_folder_instead(pending);
        g_variant_unref(reply);
        pending->done(Nothing{});
        delete pending;
      },
      reveal);
  g_free(uri);
  g_object_unref(bus);
}

}  // namespace welm
