#pragma once
// Stand-ins for the toolkit's side of the shell: a reply that keeps what the
// page would receive, and a desktop that notes each call in the same log, so
// that a test sees in which order answers and desktop calls happened.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/desktop.h"
#include "shell/message_reply.h"
#include "support/recording_responder.h"

namespace welm::test {

// Entries such as "open https://example.de/", "spawn" or "answer {\"ok\":null}".
using CallLog = std::vector<std::string>;

class FakeReply : public MessageReply {
 public:
  explicit FakeReply(CallLog& log) : log_(log) {}
  // Every answer is kept, so that a second one would show.
  void send(bool ok, const std::string& json) override {
    log_.push_back("answer " + std::string(ok ? "{\"ok\":" : "{\"err\":") + json + "}");
  }
  std::shared_ptr<Responder> responder() override {
    if (!later) later = std::make_shared<RecordingResponder>();
    return later;
  }
  std::shared_ptr<RecordingResponder> later;  // answers given through the responder

 private:
  CallLog& log_;
};

class FakeDesktop : public Desktop {
 public:
  explicit FakeDesktop(CallLog& log) : log_(log) {}
  Result<Nothing, std::string> open_uri(const std::string& uri) override {
    log_.push_back("open " + uri);
    return opened;
  }
  // Each reveal waits until the test finishes it from `reveals`, as the file manager answers later.
  void reveal_item_in_dir(const std::string& path, std::function<void(Result<Nothing, std::string>)> done) override {
    log_.push_back("reveal " + path);
    reveals.push_back(std::move(done));
  }
  Result<Nothing, std::string> spawn_replacement() override {
    log_.push_back("spawn");
    return spawned;
  }
  void exit_from_main_loop() override { log_.push_back("exit"); }
  std::string executable() const override { return program.string(); }
  std::string_view update_public_key() const override { return update_key; }

  Result<Nothing, std::string> opened = Nothing{};
  Result<Nothing, std::string> spawned = Nothing{};
  std::deque<std::function<void(Result<Nothing, std::string>)>> reveals;
  std::filesystem::path program = "/nonexistent/welm";
  std::string update_key;

 private:
  CallLog& log_;
};

}  // namespace welm::test
