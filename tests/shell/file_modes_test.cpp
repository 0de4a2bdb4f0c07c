// The modes of the files and folders the program writes: the user's own
// files follow the umask as any program's do; the data folder, the data file
// and its siblings stay private whatever the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "lib/csv_file.h"
#include "lib/store.h"
#include "shell/data_folder_lock.h"
#include "shell/self_install.h"
#include "shell/signing_tools.h"

namespace welm {
namespace {

namespace fs = std::filesystem;

// The process's umask for one test, put back at its end.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : before_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(before_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t before_;
};

// As `ls` and `chmod` show a mode: "0644".
std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

std::string mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return octal(info.st_mode & 07777);
}

fs::path export_csv(const fs::path& root) {
  const auto written = write_csv_export(root, "2026-03-09", "Name;Ort\r\n");
  EXPECT_TRUE(written) << written.error();
  return root / "leads-2026-03-09.csv";
}

// A file of that name with the given mode, as an earlier run may have left it.
void leave(const fs::path& file, unsigned mode) {
  test::write_file(file, "left behind");
  fs::permissions(file, fs::perms(mode));
}

fs::path data_folder(const fs::path& root) { return root / "share" / "de.pemko.welm"; }

void save_twice(const fs::path& root) {
  for (const int n : {1, 2}) EXPECT_TRUE(store_document(data_folder(root), {{"n", n}}));
}

TEST(FileModes, OwnFilesFollowTheUmaskAndTheDataStaysPrivate) {
  struct Case {
    const char* label;
    std::function<fs::path(const fs::path& root)> write;  // answers the file or folder to look at
    unsigned under_022;
    unsigned under_077;
  };
  const Case cases[] = {
      {"CSV export", export_csv, 0644, 0600},
      {"CSV export over one open to everyone",
       [](const fs::path& root) {
         leave(root / "leads-2026-03-09.csv", 0666);
         return export_csv(root);
       },
       0644, 0600},
      {"CSV export after one cut short left its temporary file open to everyone",
       [](const fs::path& root) {
         leave(root / ".leads-2026-03-09.csv.tmp", 0666);
         return export_csv(root);
       },
       0644, 0600},
      {"data folder",
       [](const fs::path& root) {
         save_twice(root);
         return data_folder(root);
       },
       0700, 0700},
      {"data folder made where its link leads",
       [](const fs::path& root) {
         fs::create_directory(root / "share");
         fs::create_symlink("../synced/welm", data_folder(root));
         save_twice(root);
         return root / "synced" / "welm";
       },
       0700, 0700},
      {"folder made above the data folder",
       [](const fs::path& root) {
         save_twice(root);
         return root / "share";
       },
       0700, 0700},
      {"data file",
       [](const fs::path& root) {
         save_twice(root);
         return data_file_path(data_folder(root));
       },
       0600, 0600},
      {"backup",
       [](const fs::path& root) {
         save_twice(root);
         return backup_file_path(data_folder(root));
       },
       0600, 0600},
      {"temporary file of a save that could not finish",
       [](const fs::path& root) {
         // A folder that is not empty at the data file's place: the rename fails, the temporary file stays.
         fs::create_directories(data_file_path(data_folder(root)) / "in the way");
         EXPECT_FALSE(store_document(data_folder(root), {{"n", 1}}));
         return temporary_file_path(data_folder(root));
       },
       0600, 0600},
      {"lock file",
       [](const fs::path& root) {
         EXPECT_EQ(DataFolderLock::take(data_folder(root)).outcome(), DataFolderLock::Outcome::held);
         return root / "share" / "de.pemko.welm.lock";
       },
       0600, 0600},
      {"folder made for the lock file",
       [](const fs::path& root) {
         EXPECT_EQ(DataFolderLock::take(data_folder(root)).outcome(), DataFolderLock::Outcome::held);
         return root / "share";
       },
       0700, 0700},
      {"installed program",
       [](const fs::path& root) {
         const auto program = root / "bin" / "welm";
         fs::create_directory(root / "bin");
         leave(program, 0755);
         test::write_file(root / "new", "the new version");
         const auto installed = replace_executable(program, root / "new");
         EXPECT_TRUE(installed) << installed.error();
         return program;
       },
       0755, 0700},
  };
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    for (const auto& c : cases) {
      test::ScratchFolder scratch;
      ScopedUmask umask(mask);
      const auto looked_at = c.write(scratch.path());
      EXPECT_EQ(mode_of(looked_at), octal(mask == 022 ? c.under_022 : c.under_077))
          << c.label << " under umask " << octal(mask);
    }
  }
}

}  // namespace
}  // namespace welm
