/*
 * Tests the `export_csv` command end to end: with HOME pointed at a temporary folder whose
 * user-dirs file names a download folder, the command writes the CSV text, led by a UTF-8
 * byte-order mark, to "leads-<local date>.csv" there and answers that path as a JSON string. A
 * `csv` argument that is not a string is refused with an argument error. A user-dirs file without
 * a download entry is answered with "unknown path".
 */
#include "commands/export_csv_command.h"

#include <gtest/gtest.h>

#include <ctime>

#include "lib/csv_file.h"
#include "lib/temp_folder.h"
#include "support/recording_responder.h"
#include "support/scoped_environment.h"

namespace welm {
namespace {

using nlohmann::json;
using test::CallFixture;
using test::read_bytes;
using test::ScopedEnvironment;
using test::TempFolder;
using test::write_bytes;
namespace fs = std::filesystem;

const std::string bom = "\xEF\xBB\xBF";

TEST(CsvFile, CommandAnswersThePathInTheDownloadsFolder) {
  TempFolder root;
  ScopedEnvironment environment;
  environment.set("HOME", (root / "home").string());
  // Unset so that, under the XDG rules, the config folder is $HOME/.config and the user-dirs file
  // written below is the one read.
  environment.set("XDG_CONFIG_HOME", std::nullopt);
  fs::create_directories(root / "home/.config");
  fs::create_directories(root / "home/Downloads");
  write_bytes(root / "home/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");

  // The date is read once by the command; retry should midnight pass meanwhile.
  for (;;) {
    const std::string before = local_date_text(std::time(nullptr));
    CallFixture fx;
    command_export_csv(fx.make("export_csv", {{"csv", "a;b\n"}}));
    if (local_date_text(std::time(nullptr)) != before) continue;
    const fs::path expected = root / "home/Downloads" / ("leads-" + before + ".csv");
    ASSERT_TRUE(fx.out->answer_ok()) << fx.out->answer_json();
    EXPECT_EQ(fx.out->answer_json(), json(expected.string()).dump());
    EXPECT_EQ(read_bytes(expected), bom + "a;b\n");
    break;
  }

  CallFixture no_text;
  command_export_csv(no_text.make("export_csv", {{"csv", 5}}));
  EXPECT_EQ(no_text.out->answer_json(),
            json("invalid args `csv` for command `export_csv`: invalid type: integer `5`, expected a string").dump());

  // Replaces the user-dirs file with one that names only a music folder, so no download folder can
  // be found.
  write_bytes(root / "home/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  CallFixture unknown;
  command_export_csv(unknown.make("export_csv", {{"csv", "a"}}));
  EXPECT_FALSE(unknown.out->answer_ok());
  EXPECT_EQ(unknown.out->answer_json(), "\"unknown path\"");
}

}  // namespace
}  // namespace welm
