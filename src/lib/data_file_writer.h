#pragma once
// One thread for all work on the data file and the CSV export, so that the
// window never waits on the disk. Work runs in the order it was handed over;
// a load therefore sees every save sent before it, and never half of one.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/call.h"
#include "lib/data_folder.h"
#include "lib/result.h"

namespace welm {

// One save waiting for the writer. Its document is read (the page's message
// parsed) on the writer, and only when it is to be written.
struct PendingSave {
  Call call;  // takes the answer; its state names the data folder
  // The document, or the text the call is refused with.
  std::function<Result<nlohmann::json, std::string>()> read_document;
};

class DataFileWriter {
 public:
  using Store =
      std::function<Result<Nothing, std::string>(const DataFolder& data_dir, const nlohmann::json& document)>;
  // Serves saves sent one after the other to one folder, oldest first: the
  // saving command's own rules, storing with `store`. It answers each save;
  // the writer refuses any it left unanswered, returning or throwing, with
  // the internal-error text, in the order sent.
  using SaveBatch = void (*)(std::span<PendingSave> saves, const Store& store);

  // `store` writes one document durably; tests put a slow disk here.
  explicit DataFileWriter(Store store);
  // Finishes what was handed over, then ends the thread.
  ~DataFileWriter();
  DataFileWriter(const DataFileWriter&) = delete;
  DataFileWriter& operator=(const DataFileWriter&) = delete;

  // Runs `work` after everything handed over before it.
  void post(std::function<void()> work);

  // Serves a call of a command the writer runs, after everything handed over
  // before it; its arguments are read here too.
  void post_call(IncomingCall call, CommandFn command);

  // Hands `save` to `serve` after everything handed over before it. Saves of
  // one folder and one `serve` that queued up right behind one another (a
  // slow disk) are handed over together, in the order sent.
  void post_save(PendingSave save, SaveBatch serve);

  // Hands `save` alone to `serve` at once, with this writer's store: for a
  // save read on the writer's thread, in its turn, already.
  void save_here(PendingSave save, SaveBatch serve);

  // Waits until everything handed over so far is done.
  void finish();

 private:
  struct QueuedSave {
    PendingSave save;
    SaveBatch serve;
  };
  using Job = std::variant<std::function<void()>, QueuedSave>;
  void run();
  void serve_saves(SaveBatch serve, std::span<PendingSave> saves) const;

  Store store_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The program's writer, storing with the data file's store. Lives as long as
// the process.
DataFileWriter& data_file_writer();

}  // namespace welm
