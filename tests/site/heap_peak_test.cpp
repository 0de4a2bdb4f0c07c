// A check that the counting allocation functions see what is allocated.
#include "site/heap_peak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace welm::site::test {
namespace {

// A count that saw nothing would let every bound on it pass.
TEST(HeapPeak, SeesWhatIsHeldAtOnceAndNotWhatIsFreed) {
  const size_t held = heap_peak_of([] {
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) texts.emplace_back(1 << 20, 'x');
  });
  EXPECT_GE(held, size_t{4} << 20);
  EXPECT_LT(held, size_t{5} << 20);
  const size_t one_at_a_time = heap_peak_of([] {
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
      texts.emplace_back(1 << 20, 'x');
      texts.clear();
    }
  });
  EXPECT_GE(one_at_a_time, size_t{1} << 20);
  EXPECT_LT(one_at_a_time, size_t{2} << 20);
}

}  // namespace
}  // namespace welm::site::test
