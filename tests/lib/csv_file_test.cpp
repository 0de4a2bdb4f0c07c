/*
 * Tests where and how a lead export is written. download_dir_from_user_dirs reads the download
 * folder from the text of a user-dirs.dirs file, and downloads_folder finds that file through an
 * environment lookup. local_date_text and csv_file_name name the file by the local date.
 * write_csv_export writes a UTF-8 byte-order mark, then the text. It replaces a file of the same
 * day whole and, on failure, leaves no extra file behind.
 */
#include "lib/csv_file.h"

#include <gtest/gtest.h>

#include <map>

#include "lib/downloads_folder.h"
#include "lib/temp_folder.h"
#include "support/scoped_environment.h"

namespace welm {
namespace {

using test::read_bytes;
using test::ScopedEnvironment;
using test::TempFolder;
using test::write_bytes;
namespace fs = std::filesystem;

// The UTF-8 byte-order mark that write_csv_export puts before every exported text.
const std::string bom = "\xEF\xBB\xBF";

TEST(DownloadsFolder, UserDirsLines) {
  const fs::path home = "/home/pia";
  // The last matching line wins. A line gives nothing when it is commented out, when its value is
  // relative, or when its name only starts like XDG_DOWNLOAD_DIR. A $HOME prefix is replaced only
  // when the name ends right after it.
  struct Case {
    const char* label;
    std::string text;
    std::optional<fs::path> expected;
  } cases[] = {
      {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
       fs::path("/home/pia/Downloads")},
      {"German name", "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"", fs::path("/home/pia/Herunterladen")},
      {"absolute", "XDG_DOWNLOAD_DIR=\"/data/dl\"\n", fs::path("/data/dl")},
      {"home itself", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home},
      {"escaped quote and dollar", R"(XDG_DOWNLOAD_DIR="$HOME/a \"b\" \$c")", fs::path("/home/pia/a \"b\" $c")},
      {"unquoted", "XDG_DOWNLOAD_DIR=$HOME/Downloads\n", fs::path("/home/pia/Downloads")},
      {"indented, later line wins", "  XDG_DOWNLOAD_DIR=\"/first\"\n\tXDG_DOWNLOAD_DIR=\"/second\"\n",
       fs::path("/second")},
      {"commented out", "# XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", std::nullopt},
      {"relative value ignored", "XDG_DOWNLOAD_DIR=\"Downloads\"\n", std::nullopt},
      {"other variable with the same start", "XDG_DOWNLOAD_DIRS=\"/x\"\n", std::nullopt},
      {"$HOMER is not $HOME", "XDG_DOWNLOAD_DIR=\"$HOMER/x\"\n", std::nullopt},
      {"no line", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(download_dir_from_user_dirs(c.text, home), c.expected) << c.label;
  // Without a home folder, even a $HOME line gives no folder.
  EXPECT_EQ(download_dir_from_user_dirs("XDG_DOWNLOAD_DIR=\"$HOME/x\"", std::nullopt), std::nullopt);
}

TEST(DownloadsFolder, ConfigFolderFromTheEnvironment) {
  TempFolder root;
  fs::create_directories(root / "home/.config");
  fs::create_directories(root / "xdg");
  write_bytes(root / "home/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  write_bytes(root / "xdg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/elsewhere\"\n");
  const std::string home = (root / "home").string();

  // Builds an environment reader from a map, where a name missing from the map reads as unset.
  auto lookup = [](std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
      auto it = values.find(name);
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  };
  // With only HOME set, the file is read from HOME/.config.
  EXPECT_EQ(downloads_folder(lookup({{"HOME", home}})), root / "home/Downloads");
  // An absolute XDG_CONFIG_HOME is used in place of HOME/.config, so its /elsewhere line wins.
  EXPECT_EQ(downloads_folder(lookup({{"HOME", home}, {"XDG_CONFIG_HOME", (root / "xdg").string()}})),
            fs::path("/elsewhere"));
  // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is read instead.
  EXPECT_EQ(downloads_folder(lookup({{"HOME", home}, {"XDG_CONFIG_HOME", "relative/xdg"}})), root / "home/Downloads");
  // This HOME has no .config folder, so there is no file and no folder.
  EXPECT_EQ(downloads_folder(lookup({{"HOME", (root / "xdg").string()}})), std::nullopt);  // no .config there
  EXPECT_EQ(downloads_folder(lookup({})), std::nullopt);
}

TEST(CsvFile, LocalDateAfterMidnight) {
  ScopedEnvironment environment;
  // A POSIX TZ rule for central European time: UTC+1, with summer time from the last Sunday of
  // March to the last Sunday of October. tzset makes the C library read it.
  environment.set("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  ::tzset();
  // 2026-03-08 23:30 UTC is already 9 March in Germany.
  EXPECT_EQ(local_date_text(1773012600), "2026-03-09");
  // The name is "leads-", the date text, then ".csv".
  EXPECT_EQ(csv_file_name("2026-03-09"), "leads-2026-03-09.csv");
}

TEST(CsvFile, WritesMarkAndTextAndReplacesWhole) {
  TempFolder folder;
  const std::string long_text = "Name;Ort\r\n\"Bäckerei „Müller“\";Köln\r\n";
  // The text holds CRLF line ends, semicolons and non-ASCII quotes, all written byte for byte
  // after the mark.
  auto written = write_csv_export(folder.path(), "2026-03-09", long_text);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, folder / "leads-2026-03-09.csv");
  EXPECT_EQ(read_bytes(*written), bom + long_text);

  // The same day again with a shorter text, then one that has a mark of its own.
  ASSERT_TRUE(write_csv_export(folder.path(), "2026-03-09", "a"));
  // No tail of the earlier, longer content remains.
  EXPECT_EQ(read_bytes(*written), bom + "a");
  ASSERT_TRUE(write_csv_export(folder.path(), "2026-03-09", bom + "b"));
  // A mark already at the start of the text is not detected, so the file holds two.
  EXPECT_EQ(read_bytes(*written), bom + bom + "b");
  ASSERT_TRUE(write_csv_export(folder.path(), "2026-03-09", ""));
  // An empty text still gives a file holding the mark alone.
  EXPECT_EQ(read_bytes(*written), bom);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(CsvFile, FailuresLeaveNoHalfFile) {
  TempFolder folder;
  // Writing into a folder that does not exist fails with the OS error text behind a German prefix.
  auto missing = write_csv_export(folder / "missing", "2026-03-09", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "CSV nicht gespeichert: No such file or directory (os error 2)");
  // The missing folder is not created by the attempt.
  EXPECT_FALSE(fs::exists(folder / "missing"));

  // A folder already holding the export's name blocks the write.
  fs::create_directory(folder / "leads-2026-03-09.csv");
  auto blocked = write_csv_export(folder.path(), "2026-03-09", "x");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error(), "CSV nicht gespeichert: Is a directory (os error 21)");
  // Only the blocking folder remains, so no temporary file was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace welm
