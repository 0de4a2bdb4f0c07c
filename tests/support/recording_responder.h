#pragma once
// A responder that keeps every answer and event of the calls made with it,
// and lets a test wait for the answer of a task.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/call.h"

namespace welm::test {

struct Delivery {
  enum class Kind { answer_ok, answer_error, event } kind;
  std::string name;  // event name; empty for answers
  std::string json;  // compact JSON text as the page would receive it
};

class RecordingResponder : public Responder {
 public:
  void answer(bool ok, std::string json) override;
  void emit(std::string event, std::string payload_json) override;

  // Waits (up to `seconds`) until an answer arrived; false on time-out.
  bool wait_for_answer(double seconds = 30);
  std::vector<Delivery> deliveries() const;
  int answers() const;
  // The one answer: its JSON text (error answers are JSON strings).
  std::string answer_json() const;
  bool answer_ok() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Delivery> deliveries_;
};

// Builds a call on a fresh recording responder.
struct CallFixture {
  std::shared_ptr<RecordingResponder> out = std::make_shared<RecordingResponder>();
  std::shared_ptr<AppState> state = std::make_shared<AppState>();

  Call make(const std::string& name, nlohmann::json args = nlohmann::json::object()) const {
    return Call(name, std::move(args), out, state);
  }
};

}  // namespace welm::test
