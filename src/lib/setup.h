#pragma once
// The start-up hook's work: the data folder (resolved and locked before, not
// created) taken in, the two HTTP clients built, the outside services'
// origins read once.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lib/app_identity.h"
#include "lib/app_state.h"
#include "lib/http_client.h"
#include "lib/result.h"

namespace welm {

// $XDG_DATA_HOME/de.pemko.welm, else ~/.local/share/de.pemko.welm; "unknown path"
// when there is no home folder.
Result<std::filesystem::path, std::string> resolve_data_dir();
// The folder of `resolve_data_dir`, not yet looked up.
Result<DataFolder, std::string> resolve_data_folder();

// What the hook could not do: the start-up ends the process by its kind.
struct SetupError {
  enum class Kind {
    data_folder,  // no data folder can be resolved
    api_client,   // the client of the program's own services
    site_client,  // the client of the businesses' websites
  };
  Kind kind;
  std::string text;  // the failure's own text
};

// Builds one HTTP client; the program's is `HttpClient::build`.
using ClientBuilder = std::function<Result<std::shared_ptr<const HttpClient>, std::string>(HttpClientSettings)>;

// The state of the data folder found at start (the failure to find one is the
// hook's first) and the clients `build_client` makes.
Result<std::shared_ptr<const AppState>, SetupError> setup_app_state(
    const Result<DataFolder, std::string>& data_folder, const ClientBuilder& build_client = &HttpClient::build);

}  // namespace welm
