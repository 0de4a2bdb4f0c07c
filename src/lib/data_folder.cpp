#include "lib/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace welm {

namespace fs = std::filesystem;

namespace {

// The user's data: readable by the user alone, and the folders made above it too.
constexpr mode_t folder_mode = 0700;

std::string quoted(const fs::path& path) { return "„" + path.string() + "“"; }

bool is_link(int folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// A removed folder keeps its descriptor but has no name left, and nothing
// can be made in it any more.
bool still_named(const FileDescriptor& folder) {
  struct stat info {};
  return ::fstat(folder.get(), &info) == 0 && info.st_nlink > 0;
}

// A descriptor of the same folder for one load or save: the kept one may be
// replaced meanwhile, this one stays open until its user is done.
FileDescriptor duplicate(const FileDescriptor& folder) {
  return FileDescriptor(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
}

}  // namespace

fs::path resolved_folder(const fs::path& path) {
  std::error_code ignored;
  const auto absolute = fs::absolute(path, ignored);
  // The names still to walk, the next one last.
  std::vector<fs::path> ahead(absolute.begin(), absolute.end());
  std::reverse(ahead.begin(), ahead.end());
  fs::path reached = "/";
  int links_followed = 0;
  while (!ahead.empty()) {
    const auto name = std::move(ahead.back());
    ahead.pop_back();
    if (name.empty() || name == "/" || name == ".") continue;
    if (name == "..") {
      reached = reached.parent_path();
      continue;
    }
    const auto next = reached / name;
    // The system gives up on a circle of links; so does this, keeping the name.
    fs::path target;
    if (links_followed < 40) target = fs::read_symlink(next, ignored);
    if (target.empty()) {
      reached = next;
      continue;
    }
    ++links_followed;
    if (target.is_absolute()) reached = "/";
    for (auto part = target.end(); part != target.begin();) ahead.push_back(*--part);
  }
  return reached;
}

struct DataFolder::Held {
  explicit Held(fs::path given) : path(std::move(given)) {}

  const fs::path path;
  std::mutex mutex;
  fs::path found;
  FileDescriptor holder;  // the folder that holds it
  FileDescriptor folder;  // the folder itself, once it is there
  // Its place held a link when it was reached (one in a circle): no link laid later.
  bool link_when_reached = false;

  std::string name() const { return found.filename().string(); }

  // The folder at its name in the folder that holds it, never through a link there.
  FileDescriptor open_folder() const {
    return FileDescriptor(::openat(holder.get(), name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }

  std::optional<OsError> reach(bool make) {
    if (holder.valid()) return std::nullopt;
    if (path.empty()) return OsError{ENOENT};
    found = resolved_folder(path);
    const auto parent = found.parent_path();
    FileDescriptor opened(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.valid() && errno == ENOENT && make) {
      if (auto error = create_folders(parent, folder_mode)) return error;
      opened = FileDescriptor(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!opened.valid()) return OsError{errno};
    holder = std::move(opened);
    link_when_reached = is_link(holder.get(), name());
    folder = open_folder();  // none before the first save
    return std::nullopt;
  }

  // The save's text for a folder that cannot be made (`making`) or opened.
  std::string problem(const OsError& error, bool making) const {
    std::string text = "Ordner " + path.string() + ": ";
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      text += "Das Ziel der Verknüpfung " + quoted(found) + " kann nicht " +
              (making ? "angelegt" : "geöffnet") + " werden: ";
    }
    return text + error.message();
  }
};

DataFolder::DataFolder() : DataFolder(fs::path()) {}

DataFolder::DataFolder(fs::path path) : held_(std::make_shared<Held>(std::move(path))) {}

const fs::path& DataFolder::path() const { return held_->path; }

std::optional<OsError> DataFolder::reach() const {
  std::lock_guard lock(held_->mutex);
  return held_->reach(true);
}

fs::path DataFolder::found() const {
  std::lock_guard lock(held_->mutex);
  return held_->found.empty() ? held_->path : held_->found;
}

int DataFolder::open_beside(const std::string& suffix, int flags, mode_t mode) const {
  std::lock_guard lock(held_->mutex);
  if (!held_->holder.valid()) {
    errno = EBADF;
    return -1;
  }
  return ::openat(held_->holder.get(), (held_->name() + suffix).c_str(), flags, mode);
}

std::optional<FileDescriptor> DataFolder::for_reading() const {
  std::lock_guard lock(held_->mutex);
  Held& held = *held_;
  // A load makes nothing, not even the folders above.
  if (held.reach(false)) return std::nullopt;
  if (!held.folder.valid() || !still_named(held.folder)) {
    held.folder = held.open_folder();
    if (!held.folder.valid()) return std::nullopt;
  }
  auto copy = duplicate(held.folder);
  if (!copy.valid()) return std::nullopt;
  return copy;
}

Result<FileDescriptor, std::string> DataFolder::for_writing() const {
  std::lock_guard lock(held_->mutex);
  Held& held = *held_;
  if (auto error = held.reach(true)) return fail(held.problem(*error, true));
  // Made anew where it was found, also after someone removed it meanwhile.
  if (!held.folder.valid() || !still_named(held.folder)) {
    const auto name = held.name();
    const bool made = ::mkdirat(held.holder.get(), name.c_str(), folder_mode) == 0;
    const int make_error = made ? 0 : errno;
    if (!made && make_error != EEXIST) return fail(held.problem(OsError{make_error}, true));
    FileDescriptor opened = held.open_folder();
    if (!opened.valid()) {
      const int open_error = errno;
      if (!held.link_when_reached && is_link(held.holder.get(), name)) {
        // Laid after the start: following it could lead into another copy's folder.
        return fail("Ordner " + held.path.string() + ": " + OsError{ELOOP}.message() + " – an der Stelle " +
                    quoted(held.found) + " liegt jetzt eine Verknüpfung, der Welm erst nach einem Neustart folgt.");
      }
      // Something else than a folder in its place: mkdir's own "File exists".
      if (make_error == EEXIST && open_error == ENOTDIR) return fail(held.problem(OsError{EEXIST}, true));
      return fail(held.problem(OsError{open_error}, false));
    }
    held.folder = std::move(opened);
  }
  auto copy = duplicate(held.folder);
  if (!copy.valid()) return fail(held.problem(OsError{errno}, false));
  return copy;
}

}  // namespace welm
