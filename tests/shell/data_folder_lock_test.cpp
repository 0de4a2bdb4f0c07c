/*
 * Tests the lock that lets one owner at a time hold a data folder: DataFolderLock::take puts a
 * ".lock" file beside the folder, not inside it, reports held, held_elsewhere or unavailable, and
 * frees the folder when the owning object ends. Paths spelled through links, "..", "." and extra
 * slashes must lead lock_file_path and instance_application_id to the same folder. Failing cases
 * check the German text that problem() gives the user. FolderModesBind drops the root override, so
 * a read-only folder refuses even a root test run.
 */
#include "shell/data_folder_lock.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/signing_tools.h"

namespace welm {
namespace {

using Outcome = DataFolderLock::Outcome;

TEST(DataFolderLock, OneOwnerPerFolderUntilItLetsGo) {
  test::ScratchFolder scratch;
  // The parent of the data folder need not exist yet (a first start); the folder itself is not made.
  const auto folder = scratch.path() / "home" / ".local" / "share" / "de.pemko.welm";
  const auto other_folder = scratch.path() / "other" / "de.pemko.welm";
  {
    const auto first = DataFolderLock::take(folder);
    EXPECT_EQ(first.outcome(), Outcome::held);
    // The missing parent folders are made for the lock file, which lies next to the data folder's
    // name.
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "home" / ".local" / "share" / "de.pemko.welm.lock"));
    EXPECT_FALSE(std::filesystem::exists(folder));
    // A second take in the same process is refused, so the lock holds between objects, not only
    // between processes.
    EXPECT_EQ(DataFolderLock::take(folder).outcome(), Outcome::held_elsewhere);
    // Appending "" gives the path a trailing slash; it still names the same folder and meets the
    // same lock.
    EXPECT_EQ(DataFolderLock::take(folder / "").outcome(), Outcome::held_elsewhere);
    // A different folder has a lock of its own and is not blocked by the first.
    EXPECT_EQ(DataFolderLock::take(other_folder).outcome(), Outcome::held);
  }
  // Ended owners leave the file behind but hold nothing.
  EXPECT_EQ(DataFolderLock::take(folder).outcome(), Outcome::held);
}

// Names of one folder as a user may give them; the system finds the same folder through each.
TEST(DataFolderLock, EveryNameOfAFolderTakesTheSameLock) {
  namespace fs = std::filesystem;
  struct Link {
    const char* at;
    const char* target;  // a leading "/" stands for the scratch folder
  };
  struct Case {
    const char* label;
    std::vector<const char*> folders;
    std::vector<Link> links;
    const char* one_name;
    const char* other_name;
    const char* folder;  // the folder both names lead to; its lock lies beside it
  };
  // Each case must reach the one lock file beside `folder`, whether the folder exists or not. For
  // example, in "a/deep/../de.pemko.welm" the link "deep" is followed first to b/c/d, so ".."
  // leads to b/c, not back to a.
  const Case cases[] = {
      {"the folder through a link to it", {"a", "b/de.pemko.welm"}, {{"a/de.pemko.welm", "../b/de.pemko.welm"}},
       "a/de.pemko.welm", "b/de.pemko.welm", "b/de.pemko.welm"},
      {"the folder through a link with a full path", {"a", "b/de.pemko.welm"},
       {{"a/de.pemko.welm", "/b/de.pemko.welm"}}, "a/de.pemko.welm", "b/de.pemko.welm", "b/de.pemko.welm"},
      {"a link to a folder not made yet", {"a"}, {{"a/de.pemko.welm", "../b/de.pemko.welm"}}, "a/de.pemko.welm",
       "b/de.pemko.welm", "b/de.pemko.welm"},
      {"a link to a link", {"a", "c"}, {{"a/de.pemko.welm", "../c/de.pemko.welm"}, {"c/de.pemko.welm", "../b/data"}},
       "a/de.pemko.welm", "b/data", "b/data"},
      {"its parent through a link", {"b/de.pemko.welm"}, {{"share", "b"}}, "share/de.pemko.welm", "b/de.pemko.welm",
       "b/de.pemko.welm"},
      {"its parent through a link, the folder not made yet", {"b"}, {{"share", "b"}}, "share/de.pemko.welm",
       "b/de.pemko.welm", "b/de.pemko.welm"},
      {"\"..\" after a link leaves the link's target", {"a", "b/c/d"}, {{"a/deep", "../b/c/d"}},
       "a/deep/../de.pemko.welm", "b/c/de.pemko.welm", "b/c/de.pemko.welm"},
      {"\"..\" and \".\" in a plain path", {"b/x"}, {}, "b/x/.././de.pemko.welm", "b/de.pemko.welm",
       "b/de.pemko.welm"},
      {"trailing slashes", {"b/de.pemko.welm"}, {}, "b/de.pemko.welm//", "b/de.pemko.welm", "b/de.pemko.welm"},
      {"doubled slashes, the folder not made yet", {"b"}, {}, "b//de.pemko.welm/", "b/de.pemko.welm",
       "b/de.pemko.welm"},
  };
  for (const auto& c : cases) {
    test::ScratchFolder scratch;
    // Made canonical so that the expected lock path, built from root, compares equal to the fully
    // resolved path even if the scratch folder itself lies behind a link.
    const auto root = fs::canonical(scratch.path());
    for (const auto* folder : c.folders) fs::create_directories(root / folder);
    for (const auto& link : c.links) {
      const std::string target = link.target;
      // A target with a leading "/" becomes an absolute path under root; any other target stays
      // relative to the link's own folder.
      fs::create_symlink(target.starts_with("/") ? root.string() + target : target, root / link.at);
    }
    // As the program is given them: one text each, slashes and all.
    const fs::path one = root.string() + "/" + c.one_name;
    const fs::path other = root.string() + "/" + c.other_name;
    const fs::path lock_file = root / (std::string(c.folder) + ".lock");
    // Noted before any lock is taken, so the check below shows that taking the lock neither made
    // nor removed the folder.
    const bool folder_made = fs::exists(root / c.folder);
    EXPECT_EQ(lock_file_path(one), lock_file) << c.label;
    EXPECT_EQ(lock_file_path(other), lock_file) << c.label;
    EXPECT_EQ(instance_application_id(one), instance_application_id(other)) << c.label;
    // Both orders are tried; the owner ends with each pass, so the second order starts with the
    // folder free again.
    for (const auto& [first, second] : {std::pair{one, other}, std::pair{other, one}}) {
      const auto owner = DataFolderLock::take(first);
      EXPECT_EQ(owner.outcome(), Outcome::held) << c.label << ": " << owner.problem();
      EXPECT_EQ(DataFolderLock::take(second).outcome(), Outcome::held_elsewhere) << c.label << ": " << second;
    }
    // symlink_status looks at the lock path itself, so a link standing there would fail the check.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock_file))) << c.label;
    // The data folder is made by the first save, not by the lock.
    EXPECT_EQ(fs::exists(root / c.folder), folder_made) << c.label;
  }
  // A circle of links ends the search for the folder, as it ends the system's.
  test::ScratchFolder scratch;
  // A link named as the folder and pointing at itself.
  fs::create_symlink("de.pemko.welm", scratch.path() / "de.pemko.welm");
  // The circle is not followed forever, and the lock is still taken.
  EXPECT_EQ(DataFolderLock::take(scratch.path() / "de.pemko.welm").outcome(), Outcome::held);
}

// Root writes into read-only folders: while this lives, the thread gives up
// that right, so a folder's mode binds it as it binds a user.
class FolderModesBind {
 public:
  // capget fills before_ with the thread's current sets, and the destructor hands them back to
  // capset.
  FolderModesBind() {
    if (::syscall(SYS_capget, &header_, before_) != 0) return;
    __user_cap_data_struct bound[2] = {before_[0], before_[1]};
    // Only the effective bit is cleared; the permitted set keeps CAP_DAC_OVERRIDE, which is what
    // lets the destructor raise it again.
    bound[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    ::syscall(SYS_capset, &header_, bound);
  }
  ~FolderModesBind() { ::syscall(SYS_capset, &header_, before_); }
  FolderModesBind(const FolderModesBind&) = delete;
  FolderModesBind& operator=(const FolderModesBind&) = delete;

 private:
  // Version 3 of the interface uses two data structs, 64 capability bits in all; pid 0 stands for
  // the calling thread.
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct before_[2] = {};
};

TEST(DataFolderLock, WhatLiesAtTheLockPathDecides) {
  struct Case {
    const char* label;
    std::function<void(const std::filesystem::path& lock)> lay;
    Outcome outcome;
    std::vector<std::string> told;  // words of the German text shown to the user
  };
  const auto nothing = [](const std::filesystem::path&) {};
  // A lock file left by an ended copy counts as free even though it holds a process number, so
  // only a live owner blocks; folders, links and read-only parents make the lock unavailable.
  const Case cases[] = {
      {"no lock file yet", nothing, Outcome::held, {}},
      {"a file left by a copy that ended", [](const auto& lock) { test::write_file(lock, "4711\n"); },
       Outcome::held, {}},
      {"a folder", [](const auto& lock) { std::filesystem::create_directory(lock); }, Outcome::unavailable,
       {"liegt ein Ordner", "Bitte diesen Ordner entfernen"}},
      {"a link to a file not yet there",
       [](const auto& lock) { std::filesystem::create_symlink(lock.parent_path() / "target", lock); },
       Outcome::unavailable, {"liegt eine Verknüpfung (symbolischer Link)", "Bitte diese Verknüpfung entfernen"}},
      {"a read-only folder",
       [](const auto& lock) { std::filesystem::permissions(lock.parent_path(), std::filesystem::perms(0555)); },
       Outcome::unavailable, {"kann nicht angelegt werden", "ist schreibgeschützt", "Bitte Schreibrechte"}},
  };
  for (const auto& c : cases) {
    test::ScratchFolder scratch;
    const auto share = scratch.path() / "share";
    std::filesystem::create_directory(share);
    const auto folder = share / "de.pemko.welm";
    const auto lock_path = share / "de.pemko.welm.lock";
    c.lay(lock_path);
    // Made after lay and after scratch, so setting up the case runs with root's rights, and the
    // override is back before scratch removes the read-only folder.
    FolderModesBind modes_bind;
    const auto lock = DataFolderLock::take(folder);
    EXPECT_EQ(lock.outcome(), c.outcome) << c.label;
    if (c.outcome == Outcome::held) {
      EXPECT_EQ(lock.problem(), "") << c.label;
      EXPECT_EQ(DataFolderLock::take(folder).outcome(), Outcome::held_elsewhere) << c.label;
      continue;
    }
    // The user learns that nothing started, where the trouble is, and why it matters.
    EXPECT_TRUE(lock.problem().starts_with("Welm startet nicht.")) << c.label << ": " << lock.problem();
    // The lock path appears inside German quotation marks „ and “.
    EXPECT_NE(lock.problem().find("„" + lock_path.string() + "“"), std::string::npos) << c.label;
    EXPECT_NE(lock.problem().find("nur eine Kopie mit diesem Datenordner"), std::string::npos) << c.label;
    for (const auto& words : c.told) {
      EXPECT_NE(lock.problem().find(words), std::string::npos) << c.label << ": " << lock.problem();
    }
    // Nothing is made where a link points.
    EXPECT_FALSE(std::filesystem::exists(share / "target")) << c.label;
  }
}

// With home read-only, .local cannot be made beneath it; the message must name home, the folder
// that refused, not the missing one.
TEST(DataFolderLock, AMissingFolderNamesTheOneThatRefused) {
  test::ScratchFolder scratch;
  const auto home = scratch.path() / "home";
  std::filesystem::create_directory(home);
  std::filesystem::permissions(home, std::filesystem::perms(0555));
  FolderModesBind modes_bind;
  const auto lock = DataFolderLock::take(home / ".local" / "share" / "de.pemko.welm");
  EXPECT_EQ(lock.outcome(), Outcome::unavailable);
  EXPECT_NE(lock.problem().find("Der Ordner „" + home.string() + "“ ist schreibgeschützt"), std::string::npos)
      << lock.problem();
}

// The id must pass GLib's application id check, start with "de.pemko.welm.", stay the same through
// a folder link or a trailing slash, and differ for another folder even one not made yet.
TEST(DataFolderLock, BusNamesSeparateFoldersAndAgreeOnOne) {
  test::ScratchFolder scratch;
  const auto folder = scratch.path() / "a" / "de.pemko.welm";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directory_symlink(scratch.path() / "a", scratch.path() / "link");
  const std::string id = instance_application_id(folder);
  EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
  EXPECT_TRUE(id.starts_with("de.pemko.welm.")) << id;
  EXPECT_EQ(instance_application_id(scratch.path() / "link" / "de.pemko.welm"), id);
  EXPECT_EQ(instance_application_id(folder / ""), id);
  EXPECT_NE(instance_application_id(scratch.path() / "b" / "de.pemko.welm"), id);
}

}  // namespace
}  // namespace welm
