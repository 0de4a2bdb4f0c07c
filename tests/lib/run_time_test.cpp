#include "lib/run_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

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

}  // namespace
}  // namespace welm
