#pragma once
// Resident memory figures of the tests. The sanitizer build (WELM_SANITIZE)
// keeps freed blocks in quarantine and adds shadow memory of its own, so
// there such figures say nothing about the program.
namespace welm::test {

#ifdef WELM_SANITIZED
inline constexpr bool memory_figures_hold = false;
#else
inline constexpr bool memory_figures_hold = true;
#endif

}  // namespace welm::test
