/*
 * Checks that DataFolderLock lets only one owner hold a data folder at a time, through a lock file
 * named after the folder and placed beside it. It also checks that instance_application_id derives
 * one valid application id per folder, however the path to that folder is spelled.
 */
#include "platform/data_folder_lock.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "platform/signing_tools.h"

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
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "home" / ".local" / "share" / "de.pemko.welm.lock"));
    EXPECT_FALSE(std::filesystem::exists(folder));
    // A second take in the same process is refused, and a trailing separator still names the same
    // folder, while a different folder is held independently.
    EXPECT_EQ(DataFolderLock::take(folder).outcome(), Outcome::held_elsewhere);
    EXPECT_EQ(DataFolderLock::take(folder / "").outcome(), Outcome::held_elsewhere);
    EXPECT_EQ(DataFolderLock::take(other_folder).outcome(), Outcome::held);
  }
  // Ended owners leave the file behind but hold nothing.
  EXPECT_EQ(DataFolderLock::take(folder).outcome(), Outcome::held);
}

TEST(DataFolderLock, BusNamesSeparateFoldersAndAgreeOnOne) {
  test::ScratchFolder scratch;
  const auto folder = scratch.path() / "a" / "de.pemko.welm";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directory_symlink(scratch.path() / "a", scratch.path() / "link");
  // The symlinked path and the trailing-slash path must give this same id, so the id follows the
  // resolved folder rather than its spelling.
  const std::string id = instance_application_id(folder);
  EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
  EXPECT_TRUE(id.starts_with("de.pemko.welm.")) << id;
  EXPECT_EQ(instance_application_id(scratch.path() / "link" / "de.pemko.welm"), id);
  EXPECT_EQ(instance_application_id(folder / ""), id);
  EXPECT_NE(instance_application_id(scratch.path() / "b" / "de.pemko.welm"), id);
}

}  // namespace
}  // namespace welm
