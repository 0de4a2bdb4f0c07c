#include "lib/run_time.h"

#include <malloc.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace welm {

namespace {

// A task may have freed hundreds of megabytes in small pieces (a large
// answer, a large page); the allocator keeps such memory for the process
// unless told to return the free pages of all its arenas.
void give_back_free_memory() {
// In the sanitizer build the sanitizer's allocator serves every allocation:
// the C library's is never set up, and trimming it from several workers at
// once races its first set-up (and would free nothing).
#if defined(__GLIBC__) && !defined(WELM_SANITIZED)
  malloc_trim(0);
#endif
}

// A pool that grows when every worker is busy, up to `max_workers`; idle
// workers wait for the next task.
class WorkerPool {
 public:
  bool spawn(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    // A woken worker counts as idle until it has taken its task, so compare
    // with the queue: every queued task needs a worker of its own.
    if (queue_.size() <= idle_) {
      wake_.notify_one();
      return true;
    }
    if (workers_ >= max_workers) return true;  // the next free worker takes it
    try {
      std::thread([this] { work(); }).detach();
      ++workers_;
    } catch (const std::system_error&) {
      // No thread to be had: a busy worker takes the task once it is free.
      if (workers_ > 0) return true;
      auto dropped = std::move(queue_.back());
      queue_.pop_back();
      lock.unlock();
      return false;  // `dropped` goes here, on the caller's thread
    }
    return true;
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
      task = nullptr;
      give_back_free_memory();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  size_t idle_ = 0;
  size_t workers_ = 0;
};

WorkerPool& worker_pool() {
  static auto* pool = new WorkerPool;  // lives as long as the process
  return *pool;
}

}  // namespace

void allocate_large_blocks_apart() {
// The sanitizers' allocator serves every allocation in that build.
#if defined(__GLIBC__) && !defined(WELM_SANITIZED)
  // Left to itself the library raises this bound to the largest block freed
  // so far (up to 32 MiB): after one large page, every later buffer below
  // that size comes from the heap, and the ones a task frees, a page read
  // or an answer sent, stay resident beside what it holds until it ends.
  // From 8 MiB on, above a year of leads' data file (4–5 MB), whose text a
  // load would otherwise take as fresh pages from the system, and touch,
  // every time.
  constexpr int large_block_bytes = 8 << 20;
  mallopt(M_MMAP_THRESHOLD, large_block_bytes);
#endif
}

bool spawn_task(std::function<void()> task) { return worker_pool().spawn(std::move(task)); }

void run_alongside(size_t helpers, const std::function<void()>& work) {
  struct Runs {
    std::mutex mutex;
    std::condition_variable ended;
    size_t running = 0;
    bool closed = false;  // the caller's run is done: no helper starts any more
  };
  auto runs = std::make_shared<Runs>();
  for (size_t i = 0; i < helpers; ++i) {
    const bool handed = spawn_task([runs, &work] {
      {
        std::lock_guard lock(runs->mutex);
        if (runs->closed) return;
        ++runs->running;
      }
      try {
        work();
      } catch (...) {
        // `work` answers for its own faults; the caller still learns this run ended.
      }
      std::lock_guard lock(runs->mutex);
      --runs->running;
      runs->ended.notify_all();
    });
    if (!handed) break;  // fewer runs, same outcome
  }
  try {
    work();
  } catch (...) {
    std::unique_lock lock(runs->mutex);
    runs->closed = true;
    runs->ended.wait(lock, [&] { return runs->running == 0; });
    throw;
  }
  std::unique_lock lock(runs->mutex);
  runs->closed = true;
  runs->ended.wait(lock, [&] { return runs->running == 0; });
}

}  // namespace welm
