#pragma once
// Time bounds of the tests. The sanitizer build (WELM_SANITIZE) runs the same
// code many times slower, so there every bound stretches by that much; a
// bound still catches what it is there for (a pattern that backtracks, a
// wait that never ends).
#include <chrono>

namespace welm::test {

#ifdef WELM_SANITIZED
inline constexpr int sanitizer_slowdown = 10;
#else
inline constexpr int sanitizer_slowdown = 1;
#endif

template <class Rep, class Period>
constexpr std::chrono::duration<Rep, Period> time_allowed(std::chrono::duration<Rep, Period> bound) {
  return bound * sanitizer_slowdown;
}

}  // namespace welm::test
