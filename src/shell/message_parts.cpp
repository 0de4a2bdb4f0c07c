/*
 * Joins numbered parts into whole message texts. open_bytes_ holds the summed size of every open
 * text, so each path that removes a message subtracts its text first.
 */
#include "shell/message_parts.h"

namespace welm {

void MessageParts::drop(std::map<int64_t, Open>::iterator it) {
  open_bytes_ -= it->second.text.size();
  open_.erase(it);
}

MessageParts::Outcome MessageParts::add(int64_t message, int64_t index, bool last, std::string part,
                                        std::string& text) {
  auto it = open_.find(message);
  if (index == 0) {
    // A message that starts again replaces what was open under its number.
    if (it != open_.end()) drop(it);
    if (open_.size() >= max_open_messages) return Outcome::refused;
    it = open_.emplace(message, Open{}).first;
  } else if (it == open_.end() || it->second.next_index != index) {
    if (it != open_.end()) drop(it);
    return Outcome::refused;
  }
  // Written as a subtraction so the sum cannot overflow, since open_bytes_ never exceeds the
  // bound. With 256 MiB allowed and 200 MiB open, a 60 MiB part is refused and its message
  // dropped.
  if (part.size() > max_open_bytes_ - open_bytes_) {
    drop(it);
    return Outcome::refused;
  }
  Open& open = it->second;
  open.text += part;
  open_bytes_ += part.size();
  open.next_index += 1;
  if (!last) return Outcome::more;
  open_bytes_ -= open.text.size();
  text = std::move(open.text);
  open_.erase(it);
  return Outcome::whole;
}

void MessageParts::clear() {
  open_.clear();
  open_bytes_ = 0;
}

}  // namespace welm
