#include "lib/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace welm {

namespace {

OsError last_error() { return OsError{errno}; }

// Closes the descriptor on every path out of a function.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting the error that a late write may surface only here.
  std::optional<OsError> close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return last_error();
    return std::nullopt;
  }

 private:
  int fd_;
};

// Writes, flushes to the disk and closes an open file.
std::optional<OsError> finish_file(FileDescriptor& file, std::string_view bytes) {
  if (auto error = write_all(file.get(), bytes)) return error;
  if (::fsync(file.get()) != 0) return last_error();
  return file.close();
}

}  // namespace

std::optional<OsError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return std::nullopt;
}

std::string OsError::message() const {
  return std::error_code(code, std::system_category()).message() + " (os error " + std::to_string(code) + ")";
}

Result<std::string, OsError> read_whole_file(const std::filesystem::path& file) {
  // Not waiting on a pipe or reading a device forever: only a plain file is read.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return fail(last_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(last_error());
  if (!S_ISREG(info.st_mode)) return fail(OsError{EINVAL});
  // Read straight into a text of the file's size: a text grown piece by piece
  // copies a data file of megabytes over and over. A file that grows while it
  // is read is still read to its end.
  std::string text;
  text.reserve(static_cast<size_t>(info.st_size) + read_ahead_room);
  text.resize(static_cast<size_t>(info.st_size) + 1);
  size_t length = 0;
  for (;;) {
    if (length == text.size()) text.resize(text.size() * 2);
    const ssize_t got = ::read(fd.get(), text.data() + length, text.size() - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    if (got == 0) break;
    length += static_cast<size_t>(got);
  }
  text.resize(length);
  return text;
}

std::optional<OsError> write_whole_file(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
  FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!fd.valid()) return last_error();
  // A left-over file keeps its old mode through O_CREAT; narrow it again.
  // Best effort: some file systems have no modes to set.
  (void)::fchmod(fd.get(), mode);
  return finish_file(fd, bytes);
}

std::optional<OsError> replace_whole_file(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
  // One fixed hidden name per target: a copy cut short by a crash is
  // replaced by the next one, instead of staying behind under a name no
  // later run knows.
  std::filesystem::path temporary = file;
  temporary.replace_filename("." + file.filename().string() + ".tmp");
  // Made anew each time, so that it gets `mode` narrowed by the umask as any
  // new file does, never the mode a left-over one had. A link someone put
  // there is removed, not followed.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return last_error();
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd.valid()) return last_error();
  std::optional<OsError> error = finish_file(fd, bytes);
  if (!error && std::rename(temporary.c_str(), file.c_str()) != 0) error = last_error();
  if (error) {
    ::unlink(temporary.c_str());  // our own half-made file
    return error;
  }
  sync_folder(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  return std::nullopt;
}

std::optional<OsError> create_folders(const std::filesystem::path& folder, mode_t mode) {
  if (::mkdir(folder.c_str(), mode) == 0) return std::nullopt;
  const int error = errno;
  std::error_code ignored;
  if (error == EEXIST && std::filesystem::is_directory(folder, ignored)) return std::nullopt;
  if (error != ENOENT || !folder.has_relative_path() || folder.parent_path() == folder) return OsError{error};
  if (auto parent_error = create_folders(folder.parent_path(), mode)) return parent_error;
  if (::mkdir(folder.c_str(), mode) == 0) return std::nullopt;
  if (errno == EEXIST && std::filesystem::is_directory(folder, ignored)) return std::nullopt;
  return last_error();
}

void sync_folder(const std::filesystem::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

std::optional<OsError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // The file system cannot rename without replacing: check, then rename.
  struct stat existing {};
  if (::lstat(to.c_str(), &existing) == 0) return OsError{EEXIST};
  if (std::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return std::nullopt;
}

}  // namespace welm
