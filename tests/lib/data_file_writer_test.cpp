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

TEST(DataFileWriter, SavesSentDuringAWriteAreAnsweredInOrderAndTheLastOneWins) {
  Log log;
  SlowDisk disk(log);
  Sender page{log};
  DataFileWriter writer(disk.store());

  writer.post_save(page.save("1", {{"n", 1}}));
  disk.wait_until_writing();
  writer.post_save(page.save("2", {{"n", 2}}));
  writer.post_save(page.save("3", {{"n", 3}}));
  disk.release();
  writer.finish();

  // The second never needs reading: the third supersedes it, and both say
  // "saved" only once the third is on the disk.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"read 1", "wrote 1", "answer 1 null", "read 3", "wrote 3",
                                                   "answer 2 null", "answer 3 null"}));
}

TEST(DataFileWriter, ARefusedLaterSaveSupersedesNothing) {
  struct Case {
    const char* label;
    json last;
    std::string refusal;
    std::string answer;
  } cases[] = {
      {"a list", json::array({1}), "", "\"Ungültige Daten – nichts gespeichert.\""},
      {"deeper than a load reads", {{"n", 3}, {"deep", json::parse(std::string(128, '[') + std::string(128, ']'))}},
       "", "\"Ungültige Daten – nichts gespeichert.\""},
      {"an unreadable message", json::object(), "Ungültige Nachricht", "\"Ungültige Nachricht\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Log log;
    SlowDisk disk(log);
    Sender page{log};
    DataFileWriter writer(disk.store());
    writer.post_save(page.save("1", {{"n", 1}}));
    disk.wait_until_writing();
    writer.post_save(page.save("2", {{"n", 2}}));
    writer.post_save(page.save("3", c.last, c.refusal));
    disk.release();
    writer.finish();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"read 1", "wrote 1", "answer 1 null", "read 3", "read 2",
                                                     "wrote 2", "answer 2 null", "answer 3 " + c.answer}));
  }
}

TEST(DataFileWriter, AFailedWriteIsTheAnswerOfEverySaveItStoodFor) {
  Log log;
  SlowDisk disk(log);
  Sender page{log};
  DataFileWriter writer(disk.store());
  writer.post_save(page.save("1", {{"n", 1}}));
  disk.wait_until_writing();
  writer.post_save(page.save("2", {{"n", 2}}));
  writer.post_save(page.save("3", {{"n", 3}, {"fail", true}}));
  disk.release();
  writer.finish();
  const std::string error = "\"Speichern fehlgeschlagen: No space left on device (os error 28)\"";
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"read 1", "wrote 1", "answer 1 null", "read 3",
                                                   "answer 2 " + error, "answer 3 " + error}));
}

TEST(DataFileWriter, OtherWorkKeepsItsPlaceBetweenSaves) {
  Log log;
  SlowDisk disk(log);
  Sender page{log};
  DataFileWriter writer(disk.store());
  writer.post_save(page.save("1", {{"n", 1}}));
  disk.wait_until_writing();
  writer.post_save(page.save("2", {{"n", 2}}));
  writer.post([&log] { log.add("load"); });
  writer.post_save(page.save("3", {{"n", 3}}));
  disk.release();
  writer.finish();
  // A load sent between two saves sees the first and not the second.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"read 1", "wrote 1", "answer 1 null", "read 2", "wrote 2",
                                                   "answer 2 null", "load", "read 3", "wrote 3", "answer 3 null"}));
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
