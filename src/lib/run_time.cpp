#include "lib/run_time.h"

#include <malloc.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace welm {

namespace {

// A task may have freed hundreds of megabytes in small pieces (a large
// answer, a large page); the allocator keeps such memory for the process
// unless told to return the free pages of all its arenas.
void give_back_free_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// A pool that grows when every worker is busy, so a long task (an audit of
// many sites) never holds up a short one; idle workers wait for the next task.
class WorkerPool {
 public:
  void spawn(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    // A woken worker counts as idle until it has taken its task, so compare
    // with the queue: every queued task needs a worker of its own.
    if (queue_.size() <= idle_) {
      wake_.notify_one();
      return;
    }
    try {
      std::thread([this] { work(); }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the caller runs the task itself, so it still answers.
      auto own = std::move(queue_.back());
      queue_.pop_back();
      lock.unlock();
      own();
      give_back_free_memory();
    }
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (queue_.empty()) {
        ++idle_;
        wake_.wait(lock);
        --idle_;
      }
      auto task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      give_back_free_memory();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  size_t idle_ = 0;
};

}  // namespace

void spawn_task(std::function<void()> task) {
  static auto* pool = new WorkerPool;  // lives as long as the process
  pool->spawn(std::move(task));
}

}  // namespace welm
