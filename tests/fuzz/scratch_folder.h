#pragma once
// A private folder for the targets that go through the data file's own code,
// on a memory file system where there is one, removed when the run ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace welm::fuzz {

inline const std::filesystem::path& scratch_folder() {
  // Never destroyed, so that the removal at exit still has it.
  static const std::filesystem::path* folder = [] {
    std::filesystem::path base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
      base = tmp;
    } else if (std::filesystem::is_directory("/dev/shm")) {
      base = "/dev/shm";
    }
    std::string pattern = (base / "welm-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return new std::filesystem::path(pattern);
  }();
  static const bool removed_at_exit = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
  }) == 0;
  (void)removed_at_exit;
  return *folder;
}

}  // namespace welm::fuzz
