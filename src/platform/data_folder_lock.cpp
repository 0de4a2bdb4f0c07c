#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace welm {

namespace {

// FNV-1a: the same value in every build, so an updated program finds the old one.
std::uint64_t stable_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::filesystem::path lock_file_path(const std::filesystem::path& data_dir) {
  std::filesystem::path folder = data_dir;
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing "/"
  return folder.parent_path() / (folder.filename().string() + ".lock");
}

std::string instance_application_id(const std::filesystem::path& data_dir) {
  // The same folder reached through a link is the same folder.
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::weakly_canonical(data_dir, ignored);
  if (folder.empty()) folder = data_dir.lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(stable_hash(folder.string())));
  // Each element of a bus name must not start with a digit.
  return "de.pemko.welm.folder_" + std::string(hex);
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), outcome_(other.outcome_) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    outcome_ = other.outcome_;
  }
  return *this;
}

DataFolderLock DataFolderLock::take(const std::filesystem::path& data_dir) {
  DataFolderLock lock;
  const auto path = lock_file_path(data_dir);
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  // Close-on-exec: a restarted program must not inherit the old one's claim.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return lock;
  int taken = 0;
  do {
    taken = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken == 0) {
    lock.fd_ = fd;
    lock.outcome_ = Outcome::held;
  } else {
    lock.outcome_ = errno == EWOULDBLOCK ? Outcome::held_elsewhere : Outcome::unavailable;
    ::close(fd);
  }
  return lock;
}

}  // namespace welm
