#include "lib/stored_read_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "lib/store.h"
#include "lib/temp_folder.h"

namespace welm {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::write_bytes;

constexpr char own_form[] = "{\n  \"leads\": {\n    \"node/1\": {\n      \"name\": \"Bäcker\"\n    }\n  }\n}";

// What happens to the data file between its reading ahead and the load: the
// text read ahead is taken only when the file holds the same bytes.
TEST(StoredReadAhead, TakenOnlyWhileTheFileHoldsTheSameBytes) {
  const struct {
    const char* label;
    std::string before;
    std::function<void(const fs::path& dir)> change;
    bool taken;
  } cases[] = {
      {"unchanged, in the program's own form", own_form, [](const fs::path&) {}, true},
      {"unchanged, in another form", R"({"settings":{"b":1,"a":2},"leads":{}})", [](const fs::path&) {}, true},
      {"saved anew", own_form,
       [](const fs::path& dir) { ASSERT_TRUE(store_document(dir, json{{"leads", json::object()}})); }, false},
      {"rewritten in place, the same size", own_form,
       [](const fs::path& dir) {
         std::string other = own_form;
         other.replace(other.find("Bäcker"), 7, "Bäckei");
         write_bytes(data_file_path(dir), other);
       },
       false},
      {"removed", own_form, [](const fs::path& dir) { fs::remove(data_file_path(dir)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempFolder dir;
    write_bytes(data_file_path(dir.path()), c.before);
    const auto as_read = read_document_file(data_file_path(dir.path()));
    ASSERT_TRUE(as_read);
    read_stored_document_ahead(dir.path());
    c.change(dir.path());
    const auto taken = take_stored_document_read_ahead(dir.path());
    EXPECT_EQ(taken.has_value(), c.taken);
    if (taken) {
      EXPECT_EQ(*taken, *as_read);
    }
  }
}

// Kept once, for one folder, and only for a file that can be read.
TEST(StoredReadAhead, KeptOnceForOneFolder) {
  test::TempFolder dir;
  test::TempFolder other;
  write_bytes(data_file_path(dir.path()), own_form);
  write_bytes(data_file_path(other.path()), own_form);

  read_stored_document_ahead(dir.path());
  EXPECT_FALSE(take_stored_document_read_ahead(other.path())) << "another folder";
  read_stored_document_ahead(dir.path());
  EXPECT_TRUE(take_stored_document_read_ahead(dir.path()));
  EXPECT_FALSE(take_stored_document_read_ahead(dir.path())) << "taken before";

  write_bytes(data_file_path(dir.path()), "{\"cut");
  read_stored_document_ahead(dir.path());
  EXPECT_FALSE(take_stored_document_read_ahead(dir.path())) << "unreadable";
}

// The load takes what was read ahead, and answers a file changed since as it is now.
TEST(StoredReadAhead, TheLoadAnswersTheFileAsItIsNow) {
  test::TempFolder dir;
  write_bytes(data_file_path(dir.path()), own_form);
  read_stored_document_ahead(dir.path());
  EXPECT_EQ(load_stored_document(dir.path(), 1), R"({"leads":{"node/1":{"name":"Bäcker"}}})");
  EXPECT_FALSE(take_stored_document_read_ahead(dir.path()));

  read_stored_document_ahead(dir.path());
  ASSERT_TRUE(store_document(dir.path(), json{{"searches", json::array()}}));
  EXPECT_EQ(load_stored_document(dir.path(), 1), R"({"searches":[]})");
}

// Both readings go to the folder found when it was reached, whose lock this
// copy holds: a link laid in its place afterwards leads to another folder
// and its data file, which neither reads.
TEST(StoredReadAhead, ReadInTheFolderFoundNotAtItsPath) {
  test::TempFolder root;
  const fs::path path = root.path() / "data";
  const fs::path other = root.path() / "other";
  fs::create_directories(path);
  fs::create_directories(other);
  write_bytes(data_file_path(path), own_form);
  write_bytes(data_file_path(other), R"({"leads":{}})");
  const DataFolder folder(path);
  ASSERT_FALSE(folder.reach());
  fs::rename(path, root.path() / "moved");
  fs::create_directory_symlink(other, path);

  read_stored_document_ahead(folder);
  EXPECT_EQ(take_stored_document_read_ahead(folder), R"({"leads":{"node/1":{"name":"Bäcker"}}})");
  read_stored_document_ahead(folder);
  EXPECT_FALSE(take_stored_document_read_ahead(DataFolder(path))) << "the folder the link leads to";
}

}  // namespace
}  // namespace welm
