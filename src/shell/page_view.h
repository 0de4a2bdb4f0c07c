#pragma once
// What the page protocol needs of a toolkit's web view beyond each message's
// reply: calling a function of the page, and the main loop's queue. The
// protocol itself (shell/page_answers.h, shell/posted_message.h) is the same
// for every toolkit.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace welm {

// An argument of a page function: a number or a text.
using PageArgument = std::variant<double, std::string>;

// Free bytes the protocol leaves behind the end of a text it hands to a page
// function, so that a toolkit can frame the text for its engine where it lies.
inline constexpr size_t page_text_room = 64;

class PageView {
 public:
  virtual ~PageView() = default;
  // Calls the function `name` of the page's window with `arguments`, which
  // travel as data, never as script text. On the main loop.
  virtual void call_function(std::string_view name, std::vector<PageArgument> arguments) = 0;
  // Runs `work` on the main loop after all work handed over before it; from any thread.
  virtual void post_to_main(std::function<void()> work) = 0;
};

}  // namespace welm
