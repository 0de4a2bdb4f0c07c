#pragma once
// A long message from the page comes in parts, one per turn of the page, so
// that neither the page nor its other messages wait while it is carried
// across. Parts of one message are put together here in their order; the
// whole text is then read like any message that came in one piece.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace welm {

// One part as the page sends it: the list [message, index, last, text].
struct MessagePart {
  int64_t message = 0;
  int64_t index = 0;
  bool last = false;
  std::string text;
};

class MessageParts {
 public:
  enum class Outcome { more, whole, refused };

  // Bounds on what may be held open at once: a page that never ends its
  // messages cannot fill the memory. A year of leads is a few megabytes.
  static constexpr size_t max_open_messages = 8;
  static constexpr size_t default_max_open_bytes = size_t{256} << 20;

  explicit MessageParts(size_t max_open_bytes = default_max_open_bytes) : max_open_bytes_(max_open_bytes) {}

  // Part `index` (from 0) of message `message`. `whole` hands back the text of
  // all parts in `text`; a part out of order or beyond the bounds is refused
  // and drops its message.
  Outcome add(int64_t message, int64_t index, bool last, std::string part, std::string& text);

  // A new page starts afresh: what the old one left open is dropped.
  void clear();

 private:
  struct Open {
    int64_t next_index = 0;
    std::string text;
  };
  size_t max_open_bytes_;
  std::map<int64_t, Open> open_;
  size_t open_bytes_ = 0;

  void drop(std::map<int64_t, Open>::iterator it);
};

}  // namespace welm
