#pragma once
// The start-up hook's work: the data folder resolved (not created), the two
// HTTP clients built, the outside services' origins read once.
#include <filesystem>
#include <memory>
#include <string>

#include "lib/app_identity.h"
#include "lib/app_state.h"
#include "lib/result.h"

namespace welm {

// $XDG_DATA_HOME/de.pemko.welm, else ~/.local/share/de.pemko.welm; "unknown path"
// when there is no home folder.
Result<std::filesystem::path, std::string> resolve_data_dir();

// Fails with the error text the hook reports; a site client that cannot be
// built is reported as "HTTP-Client: {error}".
Result<std::shared_ptr<const AppState>, std::string> setup_app_state();

}  // namespace welm
