#pragma once
// One thread for all work on the data file and the CSV export, so that the
// window never waits on the disk. Work runs in the order it was handed over;
// a load therefore sees every save sent before it, and never half of one.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "lib/call.h"
#include "lib/data_folder.h"
#include "lib/result.h"

namespace welm {

// The document of a save with the given arguments, or the text the call is
// refused with.
using DocumentReader = Result<nlohmann::json, std::string> (*)(nlohmann::json args);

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

  // Serves a save call the way of `post_save`: its arguments, then its
  // document from them (`read_document`), are read on the writer.
  void post_save(IncomingCall call, DocumentReader read_document);

  // Saves in the order sent. Saves that queued up behind a slow disk are
  // taken together: the last storable one is written, and every earlier one
  // of them answers with its outcome, after it is on the disk. Each call
  // gets exactly one answer, in the order the calls were made.
  void post_save(PendingSave save);

  // Waits until everything handed over so far is done.
  void finish();

 private:
  using Job = std::variant<std::function<void()>, PendingSave>;
  void run();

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

// Stores one save here, with the checks and answers of the writer's merged
// saves: for a save read on the writer's thread already.
void write_save(PendingSave save, const DataFileWriter::Store& store);

}  // namespace welm
