/*
 * Checks that choose_painter sets WEBKIT_SKIA_ENABLE_CPU_RENDERING to "1" only when the given DRM
 * folder has no render node and the variable is unset, and that it leaves any value already set
 * alone. It also checks that own_painter_variable reports a value only when choose_painter set it
 * itself.
 */
#include "platform/painting_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace welm {
namespace {

namespace fs = std::filesystem;

constexpr const char* variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Returns nullopt for an unset variable, so the expectations can tell it apart from one set to an
// empty text.
std::optional<std::string> painter_setting() {
  const char* value = std::getenv(variable);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(PaintingChoice, CpuPainterOnlyWithoutAGpuAndWithoutTheUsersOwnChoice) {
  struct Case {
    const char* name;
    std::vector<std::string> devices;  // empty: no DRM folder at all
    bool folder;
    std::optional<std::string> preset;
    std::optional<std::string> expected;
    bool own;  // set by the program itself, so kept from the programs it starts
  };
  const std::vector<Case> cases = {
      {"no DRM folder (a virtual machine, a container)", {}, false, std::nullopt, "1", true},
      {"an empty DRM folder", {}, true, std::nullopt, "1", true},
      {"a display card without a render node", {"card0"}, true, std::nullopt, "1", true},
      {"a GPU", {"card0", "renderD128"}, true, std::nullopt, std::nullopt, false},
      {"the user chose the GPU painter", {}, true, "0", "0", false},
      {"the user chose the CPU painter on a GPU", {"renderD128"}, true, "1", "1", false},
  };
  // The process id in the folder name keeps concurrent test runs from sharing one scratch folder.
  const fs::path root = fs::temp_directory_path() / ("welm-painting-" + std::to_string(::getpid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty tree, because the previous case's device files would
    // otherwise remain.
    fs::remove_all(root);
    const fs::path devices = root / "dri";
    if (c.folder) fs::create_directories(devices);
    for (const auto& name : c.devices) std::ofstream(devices / name).put('\n');
    if (c.preset) {
      setenv(variable, c.preset->c_str(), 1);
    } else {
      unsetenv(variable);
    }
    // A display card alone ("card0") is not a render node; the expectation is true only when
    // "renderD128" is present.
    EXPECT_EQ(has_render_node(devices), std::find(c.devices.begin(), c.devices.end(), "renderD128") != c.devices.end());
    choose_painter(devices);
    EXPECT_EQ(painter_setting(), c.expected);
    EXPECT_EQ(own_painter_variable() != nullptr, c.own);
  }
  unsetenv(variable);
  fs::remove_all(root);
}

}  // namespace
}  // namespace welm
