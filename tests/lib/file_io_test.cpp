#include "lib/file_io.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/temp_folder.h"

namespace welm {
namespace {

// A data file of megabytes is read into one text of its size, with the room
// a JSON reader reads ahead into: neither grown (and copied) piece by piece
// nor held at twice its size.
TEST(ReadWholeFile, IntoOneTextOfTheFilesSize) {
  const struct {
    const char* label;
    size_t size;
  } cases[] = {
      {"empty", 0},
      {"one byte", 1},
      {"one block of reading", 64 * 1024},
      {"just past a block", 64 * 1024 + 1},
      {"a year of leads", (4u << 20) + 12345},
  };
  test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes(c.size, 'x');
    for (size_t i = 0; i < c.size; i += 97) bytes[i] = static_cast<char>('0' + i % 10);
    test::write_bytes(folder / "data", bytes);
    const auto text = read_whole_file(folder / "data");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, bytes);
    EXPECT_GE(text->capacity() - text->size(), read_ahead_room);
    EXPECT_LE(text->capacity(), c.size + 2 * read_ahead_room);
  }
}

}  // namespace
}  // namespace welm
