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

// Writes, flushes to the disk and closes an open file.
std::optional<OsError> finish_file(FileDescriptor& file, std::string_view bytes) {
  if (auto error = write_all(file.get(), bytes)) return error;
  if (::fsync(file.get()) != 0) return last_error();
  return file.close();
}

// Flushes the entries of the folder that holds `name` within `folder`.
void sync_parent(int folder, const std::filesystem::path& name) {
  const auto parent = name.parent_path();
  if (parent.empty()) {
    sync_folder(folder);
    return;
  }
  FileDescriptor fd(::openat(folder, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::optional<OsError> FileDescriptor::close() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  return std::nullopt;
}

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
  return read_whole_file(AT_FDCWD, file);
}

Result<std::string, OsError> read_whole_file(int folder, const std::filesystem::path& name) {
  // Not waiting on a pipe or reading a device forever: only a plain file is read.
  FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
  return write_whole_file(AT_FDCWD, file, bytes, mode);
}

std::optional<OsError> write_whole_file(int folder, const std::filesystem::path& name, std::string_view bytes,
                                        mode_t mode) {
  FileDescriptor fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!fd.valid()) return last_error();
  // A left-over file keeps its old mode through O_CREAT; narrow it again.
  // Best effort: some file systems have no modes to set.
  (void)::fchmod(fd.get(), mode);
  return finish_file(fd, bytes);
}

std::optional<OsError> replace_whole_file(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
  return replace_whole_file(AT_FDCWD, file, bytes, mode);
}

std::optional<OsError> replace_whole_file(int folder, const std::filesystem::path& name, std::string_view bytes,
                                          mode_t mode) {
  // One fixed hidden name per target: a copy cut short by a crash is
  // replaced by the next one, instead of staying behind under a name no
  // later run knows.
  std::filesystem::path temporary = name;
  temporary.replace_filename("." + name.filename().string() + ".tmp");
  // Made anew each time, so that it gets `mode` narrowed by the umask as any
  // new file does, never the mode a left-over one had. A link someone put
  // there is removed, not followed.
  if (::unlinkat(folder, temporary.c_str(), 0) != 0 && errno != ENOENT) return last_error();
  FileDescriptor fd(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd.valid()) return last_error();
  std::optional<OsError> error = finish_file(fd, bytes);
  if (!error && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) error = last_error();
  if (error) {
    ::unlinkat(folder, temporary.c_str(), 0);  // our own half-made file
    return error;
  }
  sync_parent(folder, name);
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

void sync_folder(int folder) {
  if (folder == AT_FDCWD) {
    sync_folder(std::filesystem::path("."));
    return;
  }
  ::fsync(folder);
}

std::optional<OsError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return rename_no_replace(AT_FDCWD, from, to);
}

std::optional<OsError> rename_no_replace(int folder, const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // The file system cannot rename without replacing: check, then rename.
  struct stat existing {};
  if (::fstatat(folder, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return OsError{EEXIST};
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) return last_error();
  return std::nullopt;
}

}  // namespace welm
