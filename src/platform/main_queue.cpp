#include "platform/main_queue.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace welm {

namespace {

std::mutex queue_mutex;
std::deque<std::function<void()>> queue;
bool drain_scheduled = false;

gboolean drain(gpointer) {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(queue_mutex);
      if (queue.empty()) {
        drain_scheduled = false;
        return G_SOURCE_REMOVE;
      }
      work = std::move(queue.front());
      queue.pop_front();
    }
    work();
  }
}

}  // namespace

void post_to_main(std::function<void()> work) {
  {
    std::lock_guard lock(queue_mutex);
    queue.push_back(std::move(work));
    if (drain_scheduled) return;
    drain_scheduled = true;
  }
  // On the main thread this drains at once, so the lock must be free by now.
  g_main_context_invoke(nullptr, &drain, nullptr);
}

}  // namespace welm
