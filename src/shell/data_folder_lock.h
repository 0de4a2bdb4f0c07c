#pragma once
// Which running copy of the program owns a data folder. Two copies on one
// folder would write the same data file at the same time, so the folder gets
// one owner: the process that holds the lock file beside it. The system lets
// go of the lock when that process ends, however it ends.
#include <filesystem>
#include <string>

#include "lib/data_folder.h"

namespace welm {

// "<parent>/de.pemko.welm.lock" for the data folder "<parent>/de.pemko.welm":
// beside the folder, since the folder itself is created only by the first save.
// The folder is the one the system finds, links followed, so that every name
// of it (a linked folder or parent, "..", trailing slashes) has one lock.
std::filesystem::path lock_file_path(const std::filesystem::path& data_dir);

// The session-bus name under which the owner of `data_dir` can be activated:
// the identifier followed by a fixed hash of the folder's full path, found as
// for the lock, so that every name of a folder meets its owner and copies on
// other folders (parallel tests, other users' homes) never meet.
std::string instance_application_id(const std::filesystem::path& data_dir);

class DataFolderLock {
 public:
  enum class Outcome {
    held,            // this process owns the folder
    held_elsewhere,  // another running process owns it
    unavailable,     // no lock could be taken there: no copy can tell whether it is alone
  };

  DataFolderLock() = default;
  ~DataFolderLock();
  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Takes the lock without waiting, reaching the folder (`DataFolder::reach`)
  // first: the lock lies in the folder that holds it. The file is made (and
  // its parent folder) when missing; it is never handed to a started program.
  // A folder or a link at its path is no lock file: a link is not followed.
  static DataFolderLock take(const DataFolder& data_dir);

  Outcome outcome() const { return outcome_; }
  // When unavailable: why, naming the lock file, and what the user can do (German).
  const std::string& problem() const { return problem_; }

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::unavailable;
  std::string problem_;
};

}  // namespace welm
