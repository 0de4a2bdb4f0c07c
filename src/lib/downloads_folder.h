#pragma once
// The user's Downloads folder as the desktop knows it: XDG_DOWNLOAD_DIR in
// user-dirs.dirs. There is no guessed default: the XDG tools themselves fall
// back to the home folder, which is not a Downloads folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace welm {

// Looks up an environment variable; nothing when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The value of the last valid XDG_DOWNLOAD_DIR line of a user-dirs.dirs text:
// "$HOME/Path" (or "$HOME") against `home`, or an absolute "/Path".
std::optional<std::filesystem::path> download_dir_from_user_dirs(std::string_view text,
                                                                 const std::optional<std::filesystem::path>& home);

// Reads $XDG_CONFIG_HOME/user-dirs.dirs (default $HOME/.config). Nothing when
// the file or the line is missing.
std::optional<std::filesystem::path> downloads_folder(const EnvironmentLookup& environment);

// The same for this process; without HOME, the home folder of the password database.
std::optional<std::filesystem::path> downloads_folder();

}  // namespace welm
