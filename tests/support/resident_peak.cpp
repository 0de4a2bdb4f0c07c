/*
 * Reads the figures from lines of `/proc/self/status`, and resets the peak by writing "5" to
 * `/proc/self/clear_refs`.
 */
#include "support/resident_peak.h"

#include <fstream>
#include <string>

namespace welm::test {

namespace {

// A line "Name:   1234 kB" of /proc/self/status, in bytes.
size_t status_bytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // `stoul` skips the spaces and stops at " kB". For example, "VmHWM:   1234 kB" gives 1234 ×
    // 1024 = 1263616 bytes.
    if (line.starts_with(name + ":")) return std::stoul(line.substr(name.size() + 1)) * 1024;
  }
  // This is reached when the file cannot be opened or has no such line.
  return 0;
}

}  // namespace

bool forget_resident_peak() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
  clear_refs.flush();
  return clear_refs.good();
}

size_t resident_peak_bytes() { return status_bytes("VmHWM"); }

size_t resident_bytes() { return status_bytes("VmRSS"); }

}  // namespace welm::test
