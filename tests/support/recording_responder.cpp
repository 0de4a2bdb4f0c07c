/*
 * Keeps answers and events in one list under a mutex, in arrival order. `answer` and `emit` append
 * to it and wake any waiter on the condition variable. The queries scan the list and count every
 * non-event delivery as an answer; the first such delivery is the one `answer_json` and
 * `answer_ok` report.
 */
#include "support/recording_responder.h"

#include <chrono>

namespace welm::test {

void RecordingResponder::answer(bool ok, std::string json) {
  std::lock_guard lock(mutex_);
  deliveries_.push_back({ok ? Delivery::Kind::answer_ok : Delivery::Kind::answer_error, "", std::move(json)});
  changed_.notify_all();
}

void RecordingResponder::emit(std::string event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  deliveries_.push_back({Delivery::Kind::event, std::move(event), std::move(payload_json)});
  changed_.notify_all();
}

bool RecordingResponder::wait_for_answer(double seconds) {
  std::unique_lock lock(mutex_);
  // The predicate is checked before sleeping and on every wakeup, so an answer that arrived before
  // the call returns true at once. An event alone never ends the wait.
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] {
    for (const auto& d : deliveries_) {
      if (d.kind != Delivery::Kind::event) return true;
    }
    return false;
  });
}

std::vector<Delivery> RecordingResponder::deliveries() const {
  std::lock_guard lock(mutex_);
  // A copy is returned so the caller reads it without holding the lock while recording goes on.
  return deliveries_;
}

int RecordingResponder::answers() const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const auto& d : deliveries_) count += d.kind != Delivery::Kind::event;
  return count;
}

std::string RecordingResponder::answer_json() const {
  std::lock_guard lock(mutex_);
  for (const auto& d : deliveries_) {
    if (d.kind != Delivery::Kind::event) return d.json;
  }
  // The empty string means no answer has arrived yet.
  return "";
}

bool RecordingResponder::answer_ok() const {
  std::lock_guard lock(mutex_);
  for (const auto& d : deliveries_) {
    if (d.kind != Delivery::Kind::event) return d.kind == Delivery::Kind::answer_ok;
  }
  // False also when no answer has arrived, so callers should check `answers()` or
  // `wait_for_answer` first.
  return false;
}

}  // namespace welm::test
