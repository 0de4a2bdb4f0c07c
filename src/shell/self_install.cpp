#include "shell/self_install.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "lib/file_io.h"

namespace welm {

namespace {

std::string cannot_install(const std::string& detail) { return "Update kann nicht installiert werden: " + detail; }

std::string system_message(int error) { return std::generic_category().message(error); }

// Closes a descriptor and, unless kept, removes the half-written file.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int& fd() { return fd_; }
  std::string& path() { return path_; }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// Copies `from` into the open descriptor; answers errno, 0 on success.
int copy_into(const std::filesystem::path& from, int out) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  std::vector<char> buffer(1 << 16);
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    if (const auto failure = write_all(out, std::string_view(buffer.data(), static_cast<size_t>(got)))) {
      error = failure->code;
      break;
    }
  }
  ::close(in);
  return error;
}

// A new file for the new version beside `file`, under a name no other file
// has: made as the system makes a new program file, 0755 narrowed by the
// umask. Answers the descriptor (-1 with errno set) and fills `path`.
int create_beside(const std::filesystem::path& file, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    std::string name = "." + file.filename().string() + ".update-";
    for (const unsigned char byte : random) {
      name += "0123456789abcdef"[byte >> 4];
      name += "0123456789abcdef"[byte & 15];
    }
    path = (file.parent_path() / name).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno is EEXIST
}

}  // namespace

Result<std::filesystem::path, std::string> replaceable_file(const std::filesystem::path& target) {
  std::error_code error;
  const auto file = std::filesystem::canonical(target, error);
  if (error) return fail(cannot_install(target.string() + " nicht gefunden"));
  if (!std::filesystem::is_regular_file(file, error)) return fail(cannot_install(file.string() + " ist keine Programmdatei"));
  // Renaming needs the folder, and a file the user may not write is not the user's to replace.
  if (::access(file.c_str(), W_OK) != 0 || ::access(file.parent_path().c_str(), W_OK | X_OK) != 0) {
    return fail(cannot_install("keine Schreibrechte für " + file.string()));
  }
  return file;
}

Result<std::filesystem::path, std::string> replace_executable(const std::filesystem::path& target,
                                                             const std::filesystem::path& replacement) {
  auto file = replaceable_file(target);
  if (!file) return file;
  const auto folder = file->parent_path();

  PendingFile pending;
  pending.fd() = create_beside(*file, pending.path());
  if (pending.fd() < 0) {
    pending.keep();  // nothing was created
    return fail(cannot_install(system_message(errno)));
  }
  if (const int error = copy_into(replacement, pending.fd()); error != 0) {
    return fail(cannot_install(system_message(error)));
  }
  if (::fsync(pending.fd()) != 0) {
    return fail(cannot_install(system_message(errno)));
  }
  const int fd = pending.fd();
  pending.fd() = -1;
  if (::close(fd) != 0) return fail(cannot_install(system_message(errno)));
  if (::rename(pending.path().c_str(), file->c_str()) != 0) return fail(cannot_install(system_message(errno)));
  pending.keep();

  // Make the rename itself durable; the new file is in place either way.
  sync_folder(folder);
  return file;
}

}  // namespace welm
