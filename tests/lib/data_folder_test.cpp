// The data folder reached through links, and a running copy that keeps
// writing only into the folder it found, whatever is laid in its place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "commands/save_state_command.h"
#include "lib/data_file_writer.h"
#include "lib/store.h"
#include "lib/temp_folder.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

using nlohmann::json;
using test::read_bytes;
using test::TempFolder;
using test::write_bytes;
namespace fs = std::filesystem;

// Returns the permission bits, masking off the file-type bits with 07777. stat follows links, so a
// linked folder reports its target's mode. A failed stat records a test failure and yields 0.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Sorted, so the comparison does not depend on the directory's iteration order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Saves `document` as the running program does: through the save command's checks, on the state's folder.
Result<Nothing, std::string> save(const std::shared_ptr<AppState>& state, const json& document) {
  // Builds one PendingSave whose argument reader returns `document` and runs the save command with
  // store_document. The recorded answer becomes the result: ok gives Nothing, and otherwise the
  // answer, parsed as a JSON string, is the failure text.
  auto answer = std::make_shared<test::RecordingResponder>();
  std::vector<PendingSave> one;
  one.push_back(PendingSave{Call("save_state", json::object(), answer, state),
                            [document]() -> Result<json, std::string> { return document; }});
  command_save_state(one, &store_document);
  if (answer->answer_ok()) return Nothing{};
  return fail(json::parse(answer->answer_json()).get<std::string>());
}

TEST(DataFolder, ALinkedDataFolderIsMadeWhereTheLinkLeads) {
  struct Link {
    const char* at;
    const char* target;  // a leading "/" stands for the scratch folder
  };
  struct Case {
    const char* label;
    std::vector<const char*> folders;
    std::vector<Link> links;
    // Where the data file lands; none when the save fails.
    std::optional<const char*> folder;
    std::string error;  // the failure's text, "@" standing for the scratch folder
  };
  // In the last case, "a-file" is a regular file laid at the scratch root, so the target's parent
  // can't be made a folder and the save fails.
  const Case cases[] = {
      {"a link to a folder not made yet", {"share", "elsewhere"}, {{"share/de.pemko.welm", "../elsewhere/welm"}},
       "elsewhere/welm", ""},
      {"a link with a full path to a folder not made yet", {"share", "elsewhere"},
       {{"share/de.pemko.welm", "/elsewhere/welm"}}, "elsewhere/welm", ""},
      {"a link to a folder whose parents are not made yet", {"share"},
       {{"share/de.pemko.welm", "../elsewhere/deeper/welm"}}, "elsewhere/deeper/welm", ""},
      {"a chain of links", {"share", "middle", "elsewhere"},
       {{"share/de.pemko.welm", "../middle/data"}, {"middle/data", "/elsewhere/welm"}}, "elsewhere/welm", ""},
      {"a linked parent and a link to a folder not made yet", {"real-share", "elsewhere"},
       {{"share", "real-share"}, {"real-share/de.pemko.welm", "../elsewhere/welm"}}, "elsewhere/welm", ""},
      {"a target whose parent cannot be made", {"share"}, {{"share/de.pemko.welm", "../a-file/welm"}}, std::nullopt,
       "Ordner @/share/de.pemko.welm: Das Ziel der Verknüpfung „@/a-file/welm“ kann nicht angelegt werden: "
       "Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    TempFolder scratch;
    // The scratch path is resolved to its canonical form, so link targets and the expected error
    // texts match the paths store_document reports.
    const auto root = fs::canonical(scratch.path());
    // Laid in every case; the failing case then shows, by its unchanged content, that nothing was
    // written through it.
    write_bytes(root / "a-file", "in the way");
    for (const auto* folder : c.folders) fs::create_directories(root / folder);
    for (const auto& link : c.links) {
      const std::string target = link.target;
      // A target starting with "/" is made absolute under root. Others stay relative to the link's
      // own folder, e.g. share/de.pemko.welm → ../elsewhere/welm resolves to root/elsewhere/welm.
      fs::create_symlink(target.starts_with("/") ? root.string() + target : target, root / link.at);
    }
    // The save is always given the path under share, never the resolved target, so the links have
    // to be followed by store_document itself.
    const auto data_dir = root / "share" / "de.pemko.welm";
    const json document = {{"leads", json::object()}, {"n", 1}};
    const auto saved = store_document(data_dir, document);
    if (!c.folder) {
      EXPECT_FALSE(saved) << c.label;
      // error() is read only when the save has really failed.
      if (saved) continue;
      std::string expected = c.error;
      // Each "@" is replaced by root, e.g. "@/a-file/welm" becomes root + "/a-file/welm".
      for (auto at = expected.find('@'); at != std::string::npos; at = expected.find('@'))
        expected.replace(at, 1, root.string());
      EXPECT_EQ(saved.error(), expected) << c.label;
      EXPECT_EQ(read_bytes(root / "a-file"), "in the way") << c.label;
      continue;
    }
    EXPECT_TRUE(saved) << c.label << ": " << saved.error();
    if (!saved) continue;
    const auto folder = root / *c.folder;
    EXPECT_EQ(read_bytes(folder / "welm.json"), stored_file_text(document)) << c.label;
    // The modes are checked on the folder the link leads to: 0700 for the folder and 0600 for the
    // file.
    EXPECT_EQ(mode_of(folder), 0700u) << c.label;
    EXPECT_EQ(mode_of(folder / "welm.json"), 0600u) << c.label;
    // The link stays a link, and the next save goes the same way, keeping the first as the backup.
    EXPECT_TRUE(fs::is_symlink(root / "share" / "de.pemko.welm") || fs::is_symlink(root / "share")) << c.label;
    ASSERT_TRUE(store_document(data_dir, {{"n", 2}})) << c.label;
    // The second save leaves the first document's text as welm.json.bak in the same target folder.
    EXPECT_EQ(read_bytes(folder / "welm.json.bak"), stored_file_text(document)) << c.label;
    // Reading back through the unresolved data_dir gives the second document.
    EXPECT_EQ(json::parse(read_stored_document(data_dir, 0)), (json{{"n", 2}})) << c.label;
  }
}

// Another copy's data folder "other/de.pemko.welm", with its own data file.
fs::path lay_other_copys_folder(const fs::path& root) {
  // The known content and single entry let the tests prove that no save wrote here: no change, no
  // backup, no other file.
  const auto other = root / "other" / "de.pemko.welm";
  fs::create_directories(other);
  write_bytes(other / "welm.json", R"({"copy":"other"})");
  return other;
}

TEST(DataFolder, ARunningCopyWritesOnlyIntoTheFolderItFound) {
  struct Case {
    const char* label;
    std::function<void(const fs::path& root)> meanwhile;  // done between the first save and the second
    const char* lands_in;
  };
  // Each case names, in lands_in, where the second save must land: the folder the first save used,
  // under whatever name it has after `meanwhile`.
  const Case cases[] = {
      {"the folder moved aside, a link to another copy's folder in its place",
       [](const fs::path& root) {
         // The moved folder stays the one the first save used, now reached as share/aside, and a
         // link to the other copy's folder takes its old name.
         fs::rename(root / "share" / "de.pemko.welm", root / "share" / "aside");
         fs::create_directory_symlink(lay_other_copys_folder(root), root / "share" / "de.pemko.welm");
       },
       "share/aside"},
      {"the folder moved aside, an empty folder in its place",
       [](const fs::path& root) {
         fs::rename(root / "share" / "de.pemko.welm", root / "share" / "aside");
         // The new empty folder has the old name but is not the folder found, so the save still
         // goes to share/aside.
         fs::create_directory(root / "share" / "de.pemko.welm");
       },
       "share/aside"},
      {"the folder above moved aside, a link to another copy's in its place",
       [](const fs::path& root) {
         fs::rename(root / "share", root / "share-aside");
         // The link targets "other", so share/de.pemko.welm through it reaches the other copy's
         // folder.
         fs::create_directory_symlink(lay_other_copys_folder(root).parent_path(), root / "share");
       },
       "share-aside/de.pemko.welm"},
      {"the folder removed", [](const fs::path& root) { fs::remove_all(root / "share" / "de.pemko.welm"); },
       "share/de.pemko.welm"},
  };
  for (const auto& c : cases) {
    TempFolder scratch;
    const auto root = fs::canonical(scratch.path());
    auto state = std::make_shared<AppState>();
    state->data_dir = root / "share" / "de.pemko.welm";
    const json first = {{"n", 1}}, second = {{"n", 2}};
    // The first save runs through the save command on this state, so whatever the state keeps
    // about the folder comes from this save.
    ASSERT_TRUE(save(state, first)) << c.label;
    c.meanwhile(root);
    const auto saved = save(state, second);
    ASSERT_TRUE(saved) << c.label << ": " << saved.error();
    EXPECT_EQ(read_bytes(root / c.lands_in / "welm.json"), stored_file_text(second)) << c.label;
    // The state's data_dir still yields the second document, not the other copy's file, even where
    // a link now sits at that path.
    EXPECT_EQ(json::parse(read_stored_document(state->data_dir, 0)), second) << c.label;
    // Only the cases that laid another copy's folder check that it was left with its own single
    // file and unchanged content.
    if (fs::exists(root / "other")) {
      EXPECT_EQ(read_bytes(root / "other" / "de.pemko.welm" / "welm.json"), R"({"copy":"other"})") << c.label;
      EXPECT_EQ(names_in(root / "other" / "de.pemko.welm"), std::vector<std::string>{"welm.json"}) << c.label;
    }
  }
}

TEST(DataFolder, ALinkLaidWhereTheFolderIsStillToBeMadeIsRefused) {
  TempFolder scratch;
  const auto root = fs::canonical(scratch.path());
  fs::create_directory(root / "share");
  auto state = std::make_shared<AppState>();
  state->data_dir = root / "share" / "de.pemko.welm";
  // The first start's load finds no folder; then a link to another copy's folder is laid in its place.
  EXPECT_EQ(read_stored_document(state->data_dir, 0), "{}");
  // The other copy's folder exists before the link is laid, so the link leads to a real folder
  // holding a data file.
  const auto other = lay_other_copys_folder(root);
  fs::create_directory_symlink(other, root / "share" / "de.pemko.welm");
  const auto saved = save(state, {{"n", 1}});
  // The first save after the link appeared is refused rather than written through it.
  ASSERT_FALSE(saved);
  const auto place = (root / "share" / "de.pemko.welm").string();
  // The expected text joins the OS error for the place with a German note that Welm follows the
  // link there only after a restart.
  EXPECT_EQ(saved.error(), "Ordner " + place + ": Too many levels of symbolic links (os error 40) – an der Stelle „" +
                               place + "“ liegt jetzt eine Verknüpfung, der Welm erst nach einem Neustart " +
                               "folgt.");
  EXPECT_EQ(read_bytes(other / "welm.json"), R"({"copy":"other"})");
  // No backup or other file appeared in the other copy's folder.
  EXPECT_EQ(names_in(other), std::vector<std::string>{"welm.json"});
}

}  // namespace
}  // namespace welm
