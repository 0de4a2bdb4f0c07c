/*
 * Picks the engine's CPU painter through an environment variable when the device folder has no
 * render node, and remembers whether this process set that variable, so launched programs can drop
 * it.
 */
#include "platform/painting_choice.h"

#include <cstdlib>
#include <system_error>

namespace welm {

namespace {

constexpr const char* cpu_painting_variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
bool set_here = false;

}  // namespace

bool has_render_node(const std::filesystem::path& devices) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(devices, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

void choose_painter(const std::filesystem::path& devices) {
  set_here = false;
  if (std::getenv(cpu_painting_variable) || has_render_node(devices)) return;
  // The overwrite flag 0 keeps any value set meanwhile; set_here becomes true only when setenv
  // succeeded.
  set_here = setenv(cpu_painting_variable, "1", 0) == 0;
}

const char* own_painter_variable() { return set_here ? cpu_painting_variable : nullptr; }

}  // namespace welm
