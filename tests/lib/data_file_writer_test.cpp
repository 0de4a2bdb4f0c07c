#include "lib/data_file_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

#include "commands/save_state_command.h"
#include "lib/store.h"
#include "lib/temp_folder.h"
#include "support/answer_log.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

using nlohmann::json;
using test::TempFolder;
namespace fs = std::filesystem;

using test::Log;
using test::LoggingResponder;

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
    writer.post_save(page.save("1", {{"n", 1}}), &command_save_state);
    disk.wait_until_writing();
    for (const Sent& sent : c.sent) {
      if (sent.save.empty()) {
        writer.post([&log] { log.add("load"); });
      } else {
        writer.post_save(page.save(sent.save, sent.document, sent.refusal), &command_save_state);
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
                                 [document]() -> Result<json, std::string> { return document; }},
                     &command_save_state);
    if (n == 3) writer.post([&] { loaded = json::parse(read_stored_document(state->data_dir, 0)); });
  }
  writer.finish();
  for (const auto& answer : answers) EXPECT_EQ(answer->answer_json(), "null");
  EXPECT_EQ(loaded, (json{{"n", 3}}));
  EXPECT_EQ(json::parse(read_stored_document(state->data_dir, 0)), (json{{"n", 5}}));
}

// The serving functions below note what they were handed here, as "A 1 2":
// the function, then the saves by the name in their arguments.
Log* handed = nullptr;

std::string names_of(std::span<PendingSave> saves) {
  std::string names;
  for (const PendingSave& save : saves) names += " " + save.call.args().at("save").get<std::string>();
  return names;
}
void answer_each(std::span<PendingSave> saves) {
  for (const PendingSave& save : saves) save.call.resolve(json(nullptr));
}
void serve_a(std::span<PendingSave> saves, const DataFileWriter::Store&) {
  handed->add("A" + names_of(saves));
  answer_each(saves);
}
void serve_b(std::span<PendingSave> saves, const DataFileWriter::Store&) {
  handed->add("B" + names_of(saves));
  answer_each(saves);
}
void answer_none(std::span<PendingSave>, const DataFileWriter::Store&) {}
void answer_first_then_throw(std::span<PendingSave> saves, const DataFileWriter::Store&) {
  saves.front().call.resolve(json(nullptr));
  throw std::runtime_error("Platte weg");
}
void throw_no_exception(std::span<PendingSave>, const DataFileWriter::Store&) { throw 28; }

// A writer held up until released, and saves named for the log.
struct HeldWriter {
  explicit HeldWriter(Log& out) : log(out) {
    handed = &log;
    writer.post([held = release.get_future().share()] { held.wait(); });
  }
  ~HeldWriter() {
    if (!released) go();
    handed = nullptr;
  }
  void save(const std::string& name, const std::shared_ptr<AppState>& state, DataFileWriter::SaveBatch serve) {
    writer.post_save(PendingSave{Call("save_state", {{"save", name}}, std::make_shared<LoggingResponder>(log, name), state),
                                 [] { return Result<json, std::string>(json::object()); }},
                     serve);
  }
  // Lets the writer go on and waits until it has done all it was handed.
  void go() {
    released = true;
    release.set_value();
    writer.finish();
  }

  Log& log;
  std::promise<void> release;
  bool released = false;
  DataFileWriter writer{&store_document};
};

// Only saves of one folder and one command that wait right behind each other are handed over together.
TEST(DataFileWriter, SavesGoTogetherOnlyWithTheirOwnFolderAndCommand) {
  auto x = std::make_shared<AppState>();
  x->data_dir = fs::path("/nowhere/x");
  auto y = std::make_shared<AppState>();
  y->data_dir = fs::path("/nowhere/y");
  Log log;
  HeldWriter held(log);
  held.save("1", x, &serve_a);
  held.save("2", x, &serve_a);
  held.save("3", y, &serve_a);
  held.save("4", y, &serve_a);
  held.save("5", y, &serve_b);
  held.save("6", y, &serve_a);
  held.writer.post([&log] { log.add("load"); });
  held.save("7", y, &serve_a);
  held.save("8", y, &serve_a);
  held.go();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "A 1 2", "answer 1 null", "answer 2 null",  //
                             "A 3 4", "answer 3 null", "answer 4 null",  //
                             "B 5", "answer 5 null",                     //
                             "A 6", "answer 6 null",                     //
                             "load",                                     //
                             "A 7 8", "answer 7 null", "answer 8 null",
                         }));
}

// However the command serving the saves ends, each save answers once, in the
// order sent, and the writer goes on with the work after them.
TEST(DataFileWriter, EachSaveAnswersOnceWhateverItsCommandDoes) {
  const std::string no_answer = "\"Interner Fehler: keine Antwort\"";
  const std::string thrown = "\"Interner Fehler: Platte weg\"";
  const std::string other = "\"Interner Fehler\"";
  const struct Case {
    const char* label;
    DataFileWriter::SaveBatch serve;
    std::vector<std::string> answers;  // of saves 1 to 3
  } cases[] = {
      {"answers none", &answer_none, {no_answer, no_answer, no_answer}},
      {"answers the first, then throws", &answer_first_then_throw, {"null", thrown, thrown}},
      {"throws what is no exception", &throw_no_exception, {other, other, other}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Log log;
    HeldWriter held(log);
    auto state = std::make_shared<AppState>();
    for (const char* name : {"1", "2", "3"}) held.save(name, state, c.serve);
    held.writer.post([&log] { log.add("load"); });
    held.go();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"answer 1 " + c.answers[0], "answer 2 " + c.answers[1],
                                                     "answer 3 " + c.answers[2], "load"}));
  }
}

}  // namespace
}  // namespace welm
