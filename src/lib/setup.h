#pragma once
// The start-up hook's work: the data folder resolved (not created), the two
// HTTP clients built, the outside services' origins read once.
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

Result<std::shared_ptr<const AppState>, SetupError> setup_app_state(const ClientBuilder& build_client = &HttpClient::build);

}  // namespace welm
