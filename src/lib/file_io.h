#pragma once
// Whole-file reads and writes on POSIX calls, reporting the system's own
// error numbers so that commands can quote the system's message.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "lib/result.h"

namespace welm {

// An errno value of a failed system call.
struct OsError {
  int code = 0;
  // The system's text for the error, then " (os error N)".
  std::string message() const;
};

// Closes the descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting the error that a late write may surface only here.
  std::optional<OsError> close();

 private:
  int fd_;
};

// Free bytes a file's text keeps behind its end: JSON readers that read ahead
// in blocks would otherwise copy a whole data file to have them.
inline constexpr size_t read_ahead_room = 64;

// The functions below that take `folder` name their files relative to that
// open folder (AT_FDCWD: as a path), so that a folder reached once is never
// looked up by its path again. The others are the same on a path.

Result<std::string, OsError> read_whole_file(const std::filesystem::path& file);
Result<std::string, OsError> read_whole_file(int folder, const std::filesystem::path& name);

// Writes all of `bytes` to an open descriptor, going on after short writes
// and interruptions.
std::optional<OsError> write_all(int fd, std::string_view bytes);

// Creates the file or cuts it to nothing, writes `bytes`, and flushes them to
// the disk before returning. The file gets exactly `mode`, whatever the umask,
// also when it existed: for files kept private.
std::optional<OsError> write_whole_file(const std::filesystem::path& file, std::string_view bytes, mode_t mode);
std::optional<OsError> write_whole_file(int folder, const std::filesystem::path& name, std::string_view bytes,
                                        mode_t mode);

// Writes `bytes` to the hidden sibling ".<name>.tmp" first and renames it
// over `file`, so that `file` holds either its old or its new content, never
// a part; a sibling left by a crash is replaced by the next call. The file is
// a new one with `mode` narrowed by the umask, as the system makes new files.
std::optional<OsError> replace_whole_file(const std::filesystem::path& file, std::string_view bytes, mode_t mode);
std::optional<OsError> replace_whole_file(int folder, const std::filesystem::path& name, std::string_view bytes,
                                          mode_t mode);

// Creates the folder and every missing parent with `mode`; an existing folder is fine.
std::optional<OsError> create_folders(const std::filesystem::path& folder, mode_t mode);

// Flushes a folder's entries (a rename inside it) to the disk. Best effort:
// some file systems refuse to sync a folder, and the rename has happened anyway.
void sync_folder(const std::filesystem::path& folder);
void sync_folder(int folder);

// Renames without replacing an existing `to`; fails with EEXIST instead.
std::optional<OsError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);
std::optional<OsError> rename_no_replace(int folder, const std::filesystem::path& from,
                                         const std::filesystem::path& to);

}  // namespace welm
