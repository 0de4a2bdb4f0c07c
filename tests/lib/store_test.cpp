/*
 * Tests how the page's document is kept as a JSON file in a data folder. store_document writes the
 * file pretty-printed with sorted keys, going through a temporary file and keeping the previous
 * file as a .bak. read_stored_document loads it, falls back to the backup, and moves unreadable
 * files aside under a timestamped broken name that it reports in a setAside list. The fixed now_ms
 * makes these names predictable. Other tests cover exact bytes, number formatting, file modes,
 * folder and write errors, and crash safety, with a forked writer killed or stopped by a size
 * limit mid-save.
 */
#include "lib/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/save_state_command.h"
#include "lib/data_file_writer.h"
#include "lib/pretty_json.h"
#include "lib/temp_folder.h"

namespace welm {
namespace {

using nlohmann::json;
using test::read_bytes;
using test::TempFolder;
using test::write_bytes;
namespace fs = std::filesystem;

// The fixed time handed to read_stored_document; it becomes the suffix of every broken name, as in
// welm.json.broken-1700000000123.
constexpr int64_t now_ms = 1700000000123;

// What the page receives from `load_state`, read back.
json loaded(const fs::path& dir) { return json::parse(read_stored_document(dir, now_ms)); }

// Sorted, so comparisons do not depend on the directory's order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Masking with 07777 drops the file-type bits, so a private file compares as plain 0600.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// For example, depth 3 gives [[[]]]. Inside the object's value each array adds one level, so 127
// arrays make 128 levels with the object.
std::string nested_arrays(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

struct StoredFile {
  const char* label;
  std::string bytes;
  bool readable;
};

// In this table, only a single JSON object in valid UTF-8, surrounded by nothing but the four JSON
// blanks and at most 128 levels deep, is readable.
const StoredFile stored_files[] = {
    {"valid", R"({"b":1,"a":{"z":[1,2],"y":"ä"}})", true},
    {"white space around", " \t\r\n{\"b\":1}\n\r\t ", true},
    {"byte-order mark", "\xEF\xBB\xBF{\"b\":1}", false},
    {"cut short", "{\n  \"leads\": {\n    \"x\": {\"name\": \"Bäck", false},
    {"empty", "", false},
    {"invalid UTF-8 in a text", "{\"a\":\"\xC3\x28\"}", false},
    {"overlong UTF-8", "{\"a\":\"\xC0\xAF\"}", false},
    {"encoded surrogate", "{\"a\":\"\xED\xA0\x80\"}", false},
    {"Latin-1 umlaut", "{\"a\":\"f\xFCr\"}", false},
    {"trailing text", "{\"b\":1} x", false},
    {"NUL and text after the object", std::string("{\"b\":1}\0 x", 10), false},
    {"two values", "{}{}", false},
    {"form feed around", "\f{}", false},
    {"comment", "/* c */{}", false},
    {"list", "[1,2]", false},
    {"text", "\"leads\"", false},
    {"number", "3", false},
    {"null", "null", false},
    {"true", "true", false},
    {"128 levels", "{\"a\":" + nested_arrays(127) + "}", true},
    {"129 levels", "{\"a\":" + nested_arrays(128) + "}", false},
};

enum class Backup { absent, valid, unreadable };

TEST(LoadState, StoredFilesWithAndWithoutBackup) {
  const std::string backup_bytes = R"({"from":"backup"})";
  const std::string broken = "welm.json.broken-1700000000123";
  const std::string broken_backup = "welm.json.bak.broken-1700000000123";
  for (const auto& stored : stored_files) {
    for (const Backup backup : {Backup::absent, Backup::valid, Backup::unreadable}) {
      // The backup case shows as its enum number: 0 absent, 1 valid, 2 unreadable.
      SCOPED_TRACE(std::string(stored.label) + ", backup " + std::to_string(static_cast<int>(backup)));
      TempFolder dir;
      write_bytes(dir / "welm.json", stored.bytes);
      if (backup == Backup::valid) write_bytes(dir / "welm.json.bak", backup_bytes);
      if (backup == Backup::unreadable) write_bytes(dir / "welm.json.bak", "{\"cut");

      const json answer = loaded(dir.path());

      // A readable file is used as it is: nothing is renamed, and the backup is neither used nor
      // touched.
      if (stored.readable) {
        // Untouched on disk, and the answer is the file as it is.
        EXPECT_EQ(answer, json::parse(stored.bytes));
        EXPECT_EQ(read_bytes(dir / "welm.json"), stored.bytes);
        EXPECT_EQ(names_in(dir.path()).size(), backup == Backup::absent ? 1u : 2u);
        continue;
      }
      // The unreadable data file is kept under a name that no save uses, and
      // the answer names it.
      EXPECT_EQ(read_bytes(dir / broken), stored.bytes);
      // A valid backup becomes the answer, with setAside naming where the data file went; the
      // backup stays in place.
      if (backup == Backup::valid) {
        EXPECT_EQ(answer, (json{{"from", "backup"}, {"setAside", {(dir / broken).string()}}}));
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"welm.json.bak", broken}));
        EXPECT_EQ(read_bytes(dir / "welm.json.bak"), backup_bytes);
      } else if (backup == Backup::unreadable) {
        EXPECT_EQ(answer, (json{{"setAside", {(dir / broken).string(), (dir / broken_backup).string()}}}));
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{broken_backup, broken}));
        EXPECT_EQ(read_bytes(dir / broken_backup), "{\"cut");
      } else {
        EXPECT_EQ(answer, (json{{"setAside", {(dir / broken).string()}}}));
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{broken});
      }
    }
  }
}

TEST(LoadState, AnUnreadableNewerFileSurvivesTheSavesAfterTheBackupWasLoaded) {
  TempFolder dir;
  const std::string hand_edited = "{\"leads\": {\"n1\": {\"name\": \"Neu\",}}}";  // one comma too many
  write_bytes(dir / "welm.json", hand_edited);
  write_bytes(dir / "welm.json.bak", R"({"leads":{}})");
  json page = loaded(dir.path());
  page.erase("setAside");  // the page keeps only its own keys
  // Two saves rotate welm.json and welm.json.bak; the set-aside copy lives under a name no save
  // uses, so it must remain.
  ASSERT_TRUE(store_document(dir.path(), page));
  ASSERT_TRUE(store_document(dir.path(), page));
  EXPECT_EQ(read_bytes(dir / "welm.json.broken-1700000000123"), hand_edited);
  EXPECT_EQ(loaded(dir.path()), page);
}

TEST(LoadState, MissingFilesAndLeftovers) {
  TempFolder dir;
  // First start: no folder at all, nothing created.
  EXPECT_EQ(loaded(dir / "missing"), json::object());
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // The temporary file is never read; the backup stands in for a missing data file.
  write_bytes(dir / "welm.json.tmp", R"({"from":"tmp"})");
  EXPECT_EQ(loaded(dir.path()), json::object());
  write_bytes(dir / "welm.json.bak", R"({"from":"backup"})");
  EXPECT_EQ(loaded(dir.path()), json::parse(R"({"from":"backup"})"));
  // Loading from the backup renames and deletes nothing: both files are still there.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"welm.json.bak", "welm.json.tmp"}));
}

TEST(LoadState, ADataFileThatIsNoPlainFileIsNotWaitedOn) {
  TempFolder dir;
  // Opening a FIFO that has no writer blocks a reader. The loader must treat it as unreadable,
  // move it aside and use the backup.
  ASSERT_EQ(::mkfifo((dir / "welm.json").c_str(), 0600), 0);  // nobody ever writes to it
  write_bytes(dir / "welm.json.bak", R"({"from":"backup"})");
  const json answer = loaded(dir.path());
  EXPECT_EQ(answer.at("from"), "backup");
  EXPECT_EQ(answer.at("setAside"), json::array({(dir / "welm.json.broken-1700000000123").string()}));
}

TEST(LoadState, AnEarlierBrokenNameIsNeverOverwritten) {
  TempFolder dir;
  write_bytes(dir / "welm.json.broken-1700000000123", "first");
  write_bytes(dir / "welm.json", "second");
  // The taken broken name gets a -2 suffix, and the earlier file keeps its bytes.
  EXPECT_EQ(loaded(dir.path()),
            (json{{"setAside", {(dir / "welm.json.broken-1700000000123-2").string()}}}));
  EXPECT_EQ(read_bytes(dir / "welm.json.broken-1700000000123"), "first");
  EXPECT_EQ(read_bytes(dir / "welm.json.broken-1700000000123-2"), "second");
}

TEST(SaveState, ExactBytesOfTheStoredDocument) {
  TempFolder dir;
  const json page = json::parse(R"({
    "leads": {"n1": {"name": "Bäckerei Müller", "note": "Zeile 1\nsagt \"ja\"\t\u0001/", "score": null,
                     "reasons": [], "siteInfo": {}, "mailOk": true, "price": 1200, "km": 0.1, "lat": 1e21,
                     "lon": 52.0952807}},
    "settings": {"name": "Pia", "goal": 3},
    "searches": []})");
  ASSERT_TRUE(store_document(dir.path(), page));
  EXPECT_EQ(read_bytes(dir / "welm.json"),
            "{\n"
            "  \"leads\": {\n"
            "    \"n1\": {\n"
            "      \"km\": 0.1,\n"
            "      \"lat\": 1e+21,\n"
            "      \"lon\": 52.0952807,\n"
            "      \"mailOk\": true,\n"
            "      \"name\": \"Bäckerei Müller\",\n"
            "      \"note\": \"Zeile 1\\nsagt \\\"ja\\\"\\t\\u0001/\",\n"
            "      \"price\": 1200,\n"
            "      \"reasons\": [],\n"
            "      \"score\": null,\n"
            "      \"siteInfo\": {}\n"
            "    }\n"
            "  },\n"
            "  \"searches\": [],\n"
            "  \"settings\": {\n"
            "    \"goal\": 3,\n"
            "    \"name\": \"Pia\"\n"
            "  }\n"
            "}");
  EXPECT_EQ(loaded(dir.path()), page);

  ASSERT_TRUE(store_document(dir.path(), json::object()));
  // An empty object is written as {} with no line breaks; arrays are broken over lines, but an
  // empty one stays [].
  EXPECT_EQ(read_bytes(dir / "welm.json"), "{}");
  EXPECT_EQ(stored_file_text(json::parse(R"({"a":[1,[]]})")), "{\n  \"a\": [\n    1,\n    []\n  ]\n}");
}

TEST(DataFileText, NumbersInTheShortestFormThatReadsBack) {
  // The shortest form that reads back; the exponent has at least two digits (1.2e-05), and zero
  // keeps ".0" so it stays a float.
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},           {52.0952807, "52.0952807"}, {43.02759, "43.02759"},
      {-2.5, "-2.5"},         {1e21, "1e+21"},           {2e19, "2e+19"},
      {1e15, "1e+15"},        {123456789012345.6, "123456789012345.6"},
      {0.0001, "0.0001"},     {1.2e-5, "1.2e-05"},       {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"}, {0.30000000000000004, "0.30000000000000004"},
      {1e100, "1e+100"},      {0.0, "0.0"},              {-0.0, "-0.0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(json_float_text(value), text) << text;

  // Any double reads back exactly, and never takes more digits than the library's own form.
  std::mt19937_64 bits(20260309);
  // Random bit patterns reach subnormals and extremes; infinities and NaN are skipped because JSON
  // has no text for them.
  for (int i = 0; i < 200000; ++i) {
    double value = 0;
    const uint64_t pattern = bits();
    std::memcpy(&value, &pattern, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = json_float_text(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    ASSERT_LE(text.size(), json(value).dump().size()) << text;
  }
}


TEST(SaveState, SiblingsAfterEachSave) {
  TempFolder root;
  // Both missing levels are created, each with mode 0700.
  const fs::path dir = root / "share" / "de.pemko.welm";
  const json first = {{"n", 1}}, second = {{"n", 2}}, third = {{"n", 3}};

  ASSERT_TRUE(store_document(dir, first));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"welm.json"});
  EXPECT_EQ(read_bytes(dir / "welm.json"), stored_file_text(first));
  EXPECT_EQ(mode_of(root / "share"), 0700u);
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "welm.json"), 0600u);

  ASSERT_TRUE(store_document(dir, second));
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"welm.json", "welm.json.bak"}));
  EXPECT_EQ(read_bytes(dir / "welm.json"), stored_file_text(second));
  EXPECT_EQ(read_bytes(dir / "welm.json.bak"), stored_file_text(first));
  EXPECT_EQ(mode_of(dir / "welm.json.bak"), 0600u);

  // A left-over temporary file, open to everyone, is overwritten and narrowed.
  write_bytes(dir / "welm.json.tmp", std::string(5000, 'x'));
  fs::permissions(dir / "welm.json.tmp", fs::perms::all);
  ASSERT_TRUE(store_document(dir, third));
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"welm.json", "welm.json.bak"}));
  EXPECT_EQ(read_bytes(dir / "welm.json"), stored_file_text(third));
  EXPECT_EQ(read_bytes(dir / "welm.json.bak"), stored_file_text(second));
  EXPECT_EQ(mode_of(dir / "welm.json"), 0600u);
}

TEST(SaveState, FolderErrors) {
  TempFolder root;
  write_bytes(root / "file", "x");
  struct Case {
    fs::path dir;
    std::string expected;
  } cases[] = {
      {root / "file", "Ordner " + (root / "file").string() + ": File exists (os error 17)"},
      {root / "file" / "sub", "Ordner " + (root / "file" / "sub").string() + ": Not a directory (os error 20)"},
  };
  // A path that is a file, and a path under a file, both fail; the message names the folder and
  // the system error with its number, and the file keeps its byte.
  for (const auto& c : cases) {
    auto saved = store_document(c.dir, json::object());
    ASSERT_FALSE(saved) << c.dir;
    EXPECT_EQ(saved.error(), c.expected);
  }
  EXPECT_EQ(read_bytes(root / "file"), "x");
}

TEST(SaveState, AFailedWriteOrRenameLeavesTheStoredFilesAlone) {
  {
    // The temporary file cannot be written: data file and backup unchanged.
    TempFolder dir;
    write_bytes(dir / "welm.json", "{\"old\":1}");
    write_bytes(dir / "welm.json.bak", "{\"older\":1}");
    // A directory in the temporary file's place makes the write fail before the data file or the
    // backup is touched.
    fs::create_directory(dir / "welm.json.tmp");
    auto saved = store_document(dir.path(), json{{"new", 1}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Speichern fehlgeschlagen: Is a directory (os error 21)");
    EXPECT_EQ(read_bytes(dir / "welm.json"), "{\"old\":1}");
    EXPECT_EQ(read_bytes(dir / "welm.json.bak"), "{\"older\":1}");
  }
  {
    // The rename cannot replace the data file: the new document waits in the temporary file.
    TempFolder dir;
    // A non-empty directory in the data file's place makes the final rename fail, while the
    // temporary file keeps the new document.
    fs::create_directories(dir / "welm.json" / "inside");
    auto saved = store_document(dir.path(), json{{"new", 1}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "Speichern fehlgeschlagen: Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(dir / "welm.json" / "inside"));
    EXPECT_EQ(read_bytes(dir / "welm.json.tmp"), stored_file_text(json{{"new", 1}}));
  }
}

// Writes one byte down a pipe for each answer; a failed save ends the process.
class PipeResponder : public Responder {
 public:
  explicit PipeResponder(int fd) : fd_(fd) {}
  // Called once per finished save. A failed save exits with 2, so the parent reads no byte and
  // reports that status; a failed pipe write exits with 3.
  void answer(bool ok, std::string) override {
    if (!ok) ::_exit(2);
    const char done = 1;
    if (::write(fd_, &done, 1) != 1) ::_exit(3);
  }
  void emit(std::string, std::string) override {}

 private:
  int fd_;
};

TEST(SaveState, AKilledWriterNeverLeavesAnUnreadableDataFileOrLitter) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    TempFolder root;
    const fs::path dir = root / "data";
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves documents of changing size through the writer forever, three
      // at a time as a page does when the disk is slow.
      ::close(progress[0]);
      auto state = std::make_shared<AppState>();
      state->data_dir = dir;
      auto responder = std::make_shared<PipeResponder>(progress[1]);
      DataFileWriter writer(&store_document);
      // An endless loop: the child ends only by the parent's kill or by an _exit in the responder.
      for (int i = 0;; ++i) {
        const json document = {
            {"i", i}, {"pad", std::string(static_cast<size_t>(1 + (i * 7919 + round * 104729) % 400000), 'x')}};
        writer.post_save(PendingSave{Call("save_state", json::object(), responder, state),
                                     [document]() -> Result<json, std::string> { return document; }},
                         &command_save_state);
        if (i % 3 == 2) writer.finish();
      }
    }
    ::close(progress[1]);
    // Wait for one to three answered saves; the kill then lands somewhere in the next.
    const int finished = 1 + round % 3;
    bool saved = true;
    // A read that fails means the pipe closed because the child exited, which leaves saved false.
    for (int k = 0; k < finished && saved; ++k) {
      char done = 0;
      saved = ::read(progress[0], &done, 1) == 1;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(progress[0]);
    // WIFSIGNALED shows that the kill, not an exit from the responder, ended the child.
    ASSERT_TRUE(saved && WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);

    const auto stored = read_document_file(data_file_path(dir));
    ASSERT_TRUE(stored.has_value());
    // Saves number i from 0 upward, so after `finished` answers the data file holds i = finished -
    // 1 or a later one.
    EXPECT_GE(json::parse(*stored).at("i").get<int>(), finished - 1);
    EXPECT_TRUE(loaded(dir).contains("i"));
    // Whatever the kill left half-done, the next save clears it away.
    ASSERT_TRUE(store_document(dir, json::object()));
    // Only the data file and the backup remain, so any temporary file the kill left is gone.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"welm.json", "welm.json.bak"}));
  }
}

TEST(SaveState, ACopyCutShortByACrashIsReplacedByTheNextSave) {
  TempFolder root;
  const fs::path dir = root / "data";
  // 200000 bytes of padding put the old document above the size limit set in the child.
  const json large = {{"pad", std::string(200000, 'x')}};
  ASSERT_TRUE(store_document(dir, large));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file size limit between the new document and the old one: the
    // process dies inside the backup copy, as under a kill at that moment.
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    (void)store_document(dir, json{{"small", 1}});
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // SIGXFSZ ends the process by default, which shows it died on the size limit rather than
  // finishing the save.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
  // The data file still holds the large document, so the interrupted save never replaced it.
  EXPECT_EQ(json::parse(read_document_file(data_file_path(dir)).value()), large);
  EXPECT_GT(names_in(dir).size(), 2u);  // the copy's temporary file, cut short

  ASSERT_TRUE(store_document(dir, json{{"n", 1}}));
  ASSERT_TRUE(store_document(dir, json{{"n", 2}}));
  // After two more saves, the cut-short copy is gone and only the data file and the backup are
  // left.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"welm.json", "welm.json.bak"}));
}

}  // namespace
}  // namespace welm
