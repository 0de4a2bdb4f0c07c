#pragma once
// The process's peak resident memory (VmHWM) from a chosen moment on: the
// kernel forgets the earlier peak when asked, so one program can measure
// several pieces of work, in any order.
#include <cstddef>

namespace welm::test {

// From now on the peak is the present resident memory. False where the
// kernel does not let the process ask (no /proc, or its clear_refs closed).
bool forget_resident_peak();

// The peak since the last `forget_resident_peak` (or the start), and the
// present resident memory, in bytes; 0 when /proc does not say.
size_t resident_peak_bytes();
size_t resident_bytes();

}  // namespace welm::test
