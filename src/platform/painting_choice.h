#pragma once

#include <filesystem>

namespace welm {

// True when `devices` (the kernel's DRM folder) holds a render node: a GPU the
// web engine can draw with.
bool has_render_node(const std::filesystem::path& devices);

// Without a GPU the web engine's GPU painter runs on an emulated one, which
// compiles each drawing program on first use: the window's first frame then
// comes a few hundred milliseconds later than with the engine's CPU painter,
// while later frames differ little. So the CPU painter is chosen then, unless
// the environment already says which one to use. Sets an environment variable
// that the web processes inherit: call it before any other thread starts.
void choose_painter(const std::filesystem::path& devices = "/dev/dri");

// The variable choose_painter() set, or nullptr when it set none: the programs
// this one starts (a browser, its own next copy) get their environment without
// it, as it was before.
const char* own_painter_variable();

}  // namespace welm
