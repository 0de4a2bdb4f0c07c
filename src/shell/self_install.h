#pragma once
// Replacing the program's own file with a new version (Linux): the new file
// is written beside the old one and renamed over it, so a crash leaves either
// the old or the new program, never half of one. A running process keeps its
// old file open, so replacing it while it runs is safe.
#include <filesystem>
#include <string>

#include "lib/result.h"

namespace welm {

// The file that `target` names, with links resolved, when this user may
// replace it; otherwise the German text shown to the user. Checked before a
// download so that none is wasted.
Result<std::filesystem::path, std::string> replaceable_file(const std::filesystem::path& target);

// Replaces `target` (links resolved) by a copy of `replacement` with mode
// 0755 narrowed by the umask; answers the replaced file. On failure `target`
// is unchanged.
Result<std::filesystem::path, std::string> replace_executable(const std::filesystem::path& target,
                                                             const std::filesystem::path& replacement);

}  // namespace welm
