#pragma once
// One log of what a test's writer did and what its calls were answered, in
// the one order it happened: "wrote 1", "answer 1 null".
#include <mutex>
#include <string>
#include <vector>

#include "lib/call.h"

namespace welm::test {

class Log {
 public:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Notes each answer of one call in the log, as "answer <name> <text>".
class LoggingResponder : public Responder {
 public:
  LoggingResponder(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void answer(bool, std::string text) override { log_.add("answer " + name_ + " " + text); }
  void emit(std::string, std::string) override {}

 private:
  Log& log_;
  std::string name_;
};

}  // namespace welm::test
