#include "lib/run_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "support/memory_figures.h"

namespace welm {
namespace {

// A short task never waits behind a long one, also when both are spawned
// while one worker is idle.
TEST(RunTime, ShortTaskRunsWhileALongOneHoldsAWorker) {
  for (int round = 0; round < 200; ++round) {
    std::promise<void> warmed;
    spawn_task([&] { warmed.set_value(); });  // leaves a worker idle
    warmed.get_future().wait();

    auto release = std::make_shared<std::promise<void>>();
    auto held = release->get_future().share();
    spawn_task([held] { held.wait(); });
    std::promise<void> short_done;
    spawn_task([&] { short_done.set_value(); });
    const bool ran = short_done.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release->set_value();
    ASSERT_TRUE(ran) << "round " << round;
  }
}

size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

// A task that freed much memory in small pieces, some of which live on (as
// results do), leaves the freed pages to the system instead of keeping them
// for the process's lifetime.
TEST(RunTime, MemoryFreedByATaskGoesBackToTheSystem) {
  if (!test::memory_figures_hold) GTEST_SKIP() << "resident memory says nothing under the sanitizers";
  constexpr size_t block = 1024;
  constexpr size_t blocks = 96 * 1024;  // 96 MiB
  std::vector<char*> survivors;
  std::promise<void> done;
  const size_t before = resident_bytes();
  spawn_task([&] {
    std::vector<char*> all(blocks);
    for (char*& piece : all) {
      piece = new char[block];
      std::memset(piece, 1, block);
    }
    for (size_t i = 0; i < blocks; ++i) {
      if (i % 64 == 0) {
        survivors.push_back(all[i]);
      } else {
        delete[] all[i];
      }
    }
    done.set_value();
  });
  done.get_future().wait();
  // The pages go back once the task has ended; wait for that, not longer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool given_back = false;
  while (!given_back && std::chrono::steady_clock::now() < deadline) {
    given_back = resident_bytes() < before + (40u << 20);
    if (!given_back) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (char* piece : survivors) delete[] piece;
  EXPECT_TRUE(given_back) << (resident_bytes() - before) / (1 << 20) << " MiB still resident";
}

// A large block freed goes back to the system at once, also after a larger
// one came and went: a page of megabytes a task has read and let go does not
// stay resident beside what the task goes on to build.
TEST(RunTime, AFreedLargeBlockLeavesTheProcessAtOnce) {
  if (!test::memory_figures_hold) GTEST_SKIP() << "resident memory says nothing under the sanitizers";
  allocate_large_blocks_apart();
  constexpr size_t larger = 24u << 20;
  constexpr size_t large = 16u << 20;
  const auto touch_and_free = [](size_t bytes) {
    auto* block = new char[bytes];
    std::memset(block, 1, bytes);
    asm volatile("" : : "r"(block) : "memory");  // kept: a block nobody reads may be left out
    delete[] block;
  };
  touch_and_free(larger);
  const size_t before = resident_bytes();
  touch_and_free(large);
  const size_t after = resident_bytes();
  EXPECT_LT(after, before + (large / 4)) << (after - before) / (1 << 20) << " MiB still resident";
}

}  // namespace
}  // namespace welm
