#include "lib/data_file_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "lib/store.h"
#include "lib/temp_folder.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

using nlohmann::json;
using test::TempFolder;
namespace fs = std::filesystem;

// What the writer did and answered, in one order: "wrote 1", "answer 1 null".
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

class LoggingResponder : public Responder {
 public:
  LoggingResponder(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
  void answer(bool, std::string text) override { log_.add("answer " + name_ + " " + text); }
  void emit(std::string, std::string) override {}

 private:
  Log& log_;
  std::string name_;
};

// A disk that holds the first write until the test lets it go.
class SlowDisk {
 public:
  explicit SlowDisk(Log& log) : log_(log) {}

  DataFileWriter::Store store() {
    return [this](const DataFolder&, const json& document) -> Result<Nothing, std::string> {
      std::unique_lock lock(mutex_);
      entered_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      if (document.contains("fail")) return fail(std::string("Speichern fehlgeschlagen: No space left on device (os error 28)"));
      log_.add("wrote " + document.at("n").dump());
      return Nothing{};
    };
  }
  void wait_until_writing() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  Log& log_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

struct Sender {
  Log& log;
  std::shared_ptr<AppState> state = std::make_shared<AppState>();

  // A save whose message reads as `document`, or is refused with `refusal`.
  PendingSave save(const std::string& name, json document, std::string refusal = "") {
    auto responder = std::make_shared<LoggingResponder>(log, name);
    return PendingSave{Call("save_state", json::object(), responder, state),
                       [this, name, document, refusal]() -> Result<json, std::string> {
                         log.add("read " + name);
                         if (!refusal.empty()) return fail(refusal);
                         return document;
                       }};
  }
};

// Save 1 is being written while what a case sends arrives; then the disk goes on. The lines
// say what the writer read, wrote and answered, in order.
TEST(DataFileWriter, WorkSentDuringAWrite) {
  struct Sent {
    std::string save;  // the save's name; empty: a load
    json document = json::object();
    std::string refusal = "";
  };
  const auto load = Sent{""};
  const std::string invalid = "\"Ungültige Daten – nichts gespeichert.\"";
  const std::string disk_full = "\"Speichern fehlgeschlagen: No space left on device (os error 28)\"";
  struct Case {
    const char* label;
    std::vector<Sent> sent;
    std::vector<std::string> lines;  // after save 1's: "read 1", "wrote 1", "answer 1 null"
  } cases[] = {
      // The second never needs reading: the third supersedes it, and both say "saved" only
      // once the third is on the disk.
      {"the last save wins",
       {{"2", {{"n", 2}}}, {"3", {{"n", 3}}}},
       {"read 3", "wrote 3", "answer 2 null", "answer 3 null"}},
      // A refused later save supersedes nothing.
      {"a list after a save",
       {{"2", {{"n", 2}}}, {"3", json::array({1})}},
       {"read 3", "read 2", "wrote 2", "answer 2 null", "answer 3 " + invalid}},
      {"a document deeper than a load reads after a save",
       {{"2", {{"n", 2}}},
        {"3", {{"n", 3}, {"deep", json::parse(std::string(128, '[') + std::string(128, ']'))}}}},
       {"read 3", "read 2", "wrote 2", "answer 2 null", "answer 3 " + invalid}},
      {"an unreadable message after a save",
       {{"2", {{"n", 2}}}, {"3", json::object(), "Ungültige Nachricht"}},
       {"read 3", "read 2", "wrote 2", "answer 2 null", "answer 3 \"Ungültige Nachricht\""}},
      // A failed write is the answer of every save it stood for.
      {"the disk full",
       {{"2", {{"n", 2}}}, {"3", {{"n", 3}, {"fail", true}}}},
       {"read 3", "answer 2 " + disk_full, "answer 3 " + disk_full}},
      // Other work keeps its place: a load sent between two saves sees the first and not the second.
      {"a load between two saves",
       {{"2", {{"n", 2}}}, load, {"3", {{"n", 3}}}},
       {"read 2", "wrote 2", "answer 2 null", "load", "read 3", "wrote 3", "answer 3 null"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Log log;
    SlowDisk disk(log);
    Sender page{log};
    DataFileWriter writer(disk.store());
    writer.post_save(page.save("1", {{"n", 1}}));
    disk.wait_until_writing();
    for (const Sent& sent : c.sent) {
      if (sent.save.empty()) {
        writer.post([&log] { log.add("load"); });
      } else {
        writer.post_save(page.save(sent.save, sent.document, sent.refusal));
      }
    }
    disk.release();
    writer.finish();
    std::vector<std::string> lines = {"read 1", "wrote 1", "answer 1 null"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(log.lines(), lines);
  }
}

TEST(DataFileWriter, SavesOfTheRealStoreAndLoadsInBetween) {
  TempFolder root;
  auto state = std::make_shared<AppState>();
  state->data_dir = root / "data";
  DataFileWriter writer(&store_document);
  std::vector<std::shared_ptr<test::RecordingResponder>> answers;
  json loaded;
  for (int n = 1; n <= 5; ++n) {
    answers.push_back(std::make_shared<test::RecordingResponder>());
    const json document = {{"n", n}};
    writer.post_save(PendingSave{Call("save_state", json::object(), answers.back(), state),
                                 [document]() -> Result<json, std::string> { return document; }});
    if (n == 3) writer.post([&] { loaded = json::parse(read_stored_document(state->data_dir, 0)); });
  }
  writer.finish();
  for (const auto& answer : answers) EXPECT_EQ(answer->answer_json(), "null");
  EXPECT_EQ(loaded, (json{{"n", 3}}));
  EXPECT_EQ(json::parse(read_stored_document(state->data_dir, 0)), (json{{"n", 5}}));
}

}  // namespace
}  // namespace welm
