#pragma once
// A page view without a toolkit: page function calls are noted in order, with
// the thread that made them, and work for the main loop waits in a queue
// until the test runs it, as the main loop would.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "shell/page_view.h"

namespace welm::test {

class FakePageView : public PageView {
 public:
  struct Call {
    std::string name;
    std::vector<PageArgument> arguments;
    std::thread::id thread;
  };

  void call_function(std::string_view name, std::vector<PageArgument> arguments) override {
    std::lock_guard lock(mutex_);
    calls.push_back({std::string(name), std::move(arguments), std::this_thread::get_id()});
  }
  void post_to_main(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  // Runs what was posted, in order, on this thread: the test's main loop.
  void run_main() {
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }
  // The calls as text: "__welm_answer(1, {\"ok\":null})".
  std::vector<std::string> call_texts() const {
    std::vector<std::string> texts;
    for (const auto& call : calls) {
      std::string text = call.name + "(";
      for (size_t i = 0; i < call.arguments.size(); ++i) {
        if (i) text += ", ";
        if (const auto* number = std::get_if<double>(&call.arguments[i])) {
          text += std::to_string(static_cast<long long>(*number));
        } else {
          text += std::get<std::string>(call.arguments[i]);
        }
      }
      texts.push_back(text + ")");
    }
    return texts;
  }

  std::vector<Call> calls;

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace welm::test
