#pragma once
// The start-up hook's work: the data folder (resolved and locked before, not
// created) taken in, the two HTTP clients built, the outside services'
// origins read once.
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
// The folder of `resolve_data_dir`, not yet looked up.
Result<DataFolder, std::string> resolve_data_folder();

// Fails with the error text the hook reports (the data folder's first); a
// site client that cannot be built is reported as "HTTP-Client: {error}".
Result<std::shared_ptr<const AppState>, std::string> setup_app_state(
    const Result<DataFolder, std::string>& data_folder);

}  // namespace welm
