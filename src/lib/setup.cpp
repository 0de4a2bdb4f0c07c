/*
 * Finds the data directory and builds the shared application state from it and two HTTP clients.
 * resolve_data_dir tries an absolute XDG_DATA_HOME first, then HOME, then the user's
 * password-database entry, and appends app_identifier. setup_app_state fills an AppState step by
 * step and returns at the first failure, with a SetupError whose kind names the failing step.
 */
#include "lib/setup.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace welm {

Result<std::filesystem::path, std::string> resolve_data_dir() {
  namespace fs = std::filesystem;
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / app_identifier;
  }
  std::string home;
  // An empty HOME counts as unset and falls through to the password-database entry; either way the
  // result is <home>/.local/share/<app_identifier>.
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir) {
    home = user->pw_dir;
  }
  // A relative home from either source fails with "unknown path" instead of being resolved against
  // the working directory.
  if (home.empty() || !fs::path(home).is_absolute()) return fail(std::string("unknown path"));
  return fs::path(home) / ".local" / "share" / app_identifier;
}

Result<DataFolder, std::string> resolve_data_folder() {
  auto data_dir = resolve_data_dir();
  if (!data_dir) return fail(data_dir.error());
  return DataFolder(*data_dir);
}

Result<std::shared_ptr<const AppState>, SetupError> setup_app_state(
    const Result<DataFolder, std::string>& data_folder, const ClientBuilder& build_client) {
  auto state = std::make_shared<AppState>();
  // The data folder's own error text is passed on unchanged in the SetupError.
  if (!data_folder) return fail(SetupError{SetupError::Kind::data_folder, data_folder.error()});
  state->data_dir = *data_folder;
  auto api = build_client(api_client_settings());
  if (!api) return fail(SetupError{SetupError::Kind::api_client, api.error()});
  state->api_client = *api;
  auto site = build_client(site_client_settings());
  if (!site) return fail(SetupError{SetupError::Kind::site_client, site.error()});
  state->site_client = *site;
  state->origins = ServiceOrigins::from_environment();
  return std::shared_ptr<const AppState>(std::move(state));
}

}  // namespace welm
