#include "shell/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include "lib/app_identity.h"
#include "lib/data_folder.h"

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

// "<folder>.lock" beside the folder.
std::filesystem::path lock_beside(const std::filesystem::path& folder) {
  return folder.parent_path() / (folder.filename().string() + ".lock");
}

std::string quoted(const std::filesystem::path& path) { return "„" + path.string() + "“"; }

// Why the lock file at `path` cannot serve (`error` from making, opening or
// locking it), and what the user can do about it.
std::string lock_problem(const std::filesystem::path& path, int error) {
  struct stat found {};
  const bool exists = ::lstat(path.c_str(), &found) == 0;
  std::string cause;
  std::string remedy;
  if (exists && S_ISDIR(found.st_mode)) {
    cause = "An der Stelle der Sperrdatei " + quoted(path) + " liegt ein Ordner.";
    remedy = "Bitte diesen Ordner entfernen und Welm neu starten.";
  } else if (exists && S_ISLNK(found.st_mode)) {
    cause = "An der Stelle der Sperrdatei " + quoted(path) + " liegt eine Verknüpfung (symbolischer Link).";
    remedy = "Bitte diese Verknüpfung entfernen und Welm neu starten.";
  } else if (!exists && (error == EACCES || error == EPERM || error == EROFS)) {
    // The folder that refused: the nearest one that is there (the lock's own may be missing too).
    std::filesystem::path folder = path.parent_path();
    std::error_code ignored;
    while (folder.has_relative_path() && !std::filesystem::is_directory(folder, ignored)) folder = folder.parent_path();
    cause = "Die Sperrdatei " + quoted(path) + " kann nicht angelegt werden: Der Ordner " + quoted(folder) +
            " ist schreibgeschützt.";
    remedy = "Bitte Schreibrechte für diesen Ordner geben und Welm neu starten.";
  } else {
    cause = "Die Sperrdatei " + quoted(path) + " kann nicht benutzt werden (" +
            std::error_code(error, std::generic_category()).message() + ").";
    remedy = "Bitte die Datei und den Ordner " + quoted(path.parent_path()) + " prüfen und Welm neu starten.";
  }
  return "Welm startet nicht. " + cause +
         " Ohne Sperrdatei kann Welm nicht sicherstellen, dass nur eine Kopie mit diesem Datenordner läuft. " + remedy;
}

}  // namespace

std::filesystem::path lock_file_path(const std::filesystem::path& data_dir) {
  return lock_beside(resolved_folder(data_dir));
}

std::string instance_application_id(const std::filesystem::path& data_dir) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(stable_hash(resolved_folder(data_dir).string())));
  // Each element of a bus name must not start with a digit.
  return std::string(app_identifier) + ".folder_" + std::string(hex);
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), outcome_(other.outcome_), problem_(std::move(other.problem_)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    outcome_ = other.outcome_;
    problem_ = std::move(other.problem_);
  }
  return *this;
}

DataFolderLock DataFolderLock::take(const DataFolder& data_dir) {
  DataFolderLock lock;
  // Found here, once: the folders above it made when missing (private, as
  // the save makes them), and the one holding it opened. The lock lies in
  // that very folder, beside the data folder the saves then go into.
  if (const auto unreached = data_dir.reach()) {
    lock.problem_ = lock_problem(lock_beside(data_dir.found()), unreached->code);
    return lock;
  }
  const auto path = lock_beside(data_dir.found());
  // Close-on-exec: a restarted program must not inherit the old one's claim.
  // A folder there fails to open for writing; a link is refused, not followed.
  const int fd = data_dir.open_beside(".lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    lock.problem_ = lock_problem(path, errno);
    return lock;
  }
  int taken = 0;
  do {
    taken = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken == 0) {
    lock.fd_ = fd;
    lock.outcome_ = Outcome::held;
  } else if (errno == EWOULDBLOCK) {
    lock.outcome_ = Outcome::held_elsewhere;
    ::close(fd);
  } else {
    lock.problem_ = lock_problem(path, errno);
    ::close(fd);
  }
  return lock;
}

}  // namespace welm
