#pragma once
// The data folder of a running copy, found once. When it is first reached
// (by the program: when it takes the lock beside it), the links on its way
// are followed, the folder that holds it is opened, and the folder itself
// once it is there; from then on its files are reached from these open
// folders, never by the path again. A link laid in its place later, or the
// folder moved, therefore cannot send this copy's saves into a folder whose
// lock another copy holds: they go on into the folder this copy found.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "lib/file_io.h"
#include "lib/result.h"

namespace welm {

// The folder that `path` names, found as the system finds it: each link
// followed where it stands, so a ".." after one leaves the link's target.
// What is not there yet (a first start, a link to a folder still to be made)
// is taken as written. Every name of one folder gives the same path.
std::filesystem::path resolved_folder(const std::filesystem::path& path);

class DataFolder {
 public:
  DataFolder();
  // The folder named by `path`; nothing is looked up before its first use.
  // Copies share what was found.
  DataFolder(std::filesystem::path path);

  // As given: the path the user is shown.
  const std::filesystem::path& path() const;

  // Reaches the folder now, unless it was reached before: the folders above
  // it made (private) when missing, the one that holds it opened, and the
  // folder itself when it is there (it is made by the first save).
  std::optional<OsError> reach() const;
  // Where it was found, links followed (the path, before it is reached).
  std::filesystem::path found() const;
  // Opens "<its name><suffix>" beside it, in the folder that holds it, as
  // `openat` does (a descriptor, or -1 with errno set); once reached.
  int open_beside(const std::string& suffix, int flags, mode_t mode) const;

  // The folder for a load; none when it is not there, nor anything to read.
  std::optional<FileDescriptor> for_reading() const;
  // The folder for a save, made (private) when missing. Fails with the
  // page's text: "Ordner <path>: <system message> (os error N)", saying where
  // a link led when the folder cannot be made there.
  Result<FileDescriptor, std::string> for_writing() const;

 private:
  struct Held;
  std::shared_ptr<Held> held_;
};

}  // namespace welm
