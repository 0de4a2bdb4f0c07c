#include "platform/link_opener.h"

#include <gio/gio.h>

#include <filesystem>

#include "platform/access.h"

namespace welm {

namespace {

Result<bool, std::string> launch(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "unbekannter Fehler";
    g_clear_error(&error);
    return fail(text);
  }
  return true;
}

}  // namespace

Result<bool, std::string> open_url(const std::string& url) {
  if (!in_opener_scope(url)) return fail("Not allowed to open url " + url);
  return launch(url);
}

Result<bool, std::string> reveal_item_in_dir(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path item(path);
  if (!item.is_absolute()) return fail(std::string("Pfad muss absolut sein"));
  gchar* uri = g_filename_to_uri(item.c_str(), nullptr, nullptr);
  if (!uri) return fail(std::string("Ungültiger Pfad"));
  const std::string item_uri = uri;
  g_free(uri);

  // The desktop's file-manager interface selects the file in its folder.
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    const gchar* uris[] = {item_uri.c_str(), nullptr};
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    g_object_unref(bus);
    if (result) {
      g_variant_unref(result);
      return true;
    }
  }
  g_clear_error(&error);
  gchar* folder = g_filename_to_uri(item.parent_path().c_str(), nullptr, nullptr);
  if (!folder) return fail(std::string("Ungültiger Pfad"));
  auto opened = launch(folder);
  g_free(folder);
  return opened;
}

}  // namespace welm
