#include "lib/data_file_writer.h"

#include <exception>
#include <optional>

#include "lib/store.h"

namespace welm {

using nlohmann::json;

namespace {

std::string internal_error_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::string("Interner Fehler: ") + e.what();
  } catch (...) {
    return "Interner Fehler";
  }
}

// From the newest back: the first storable document is the one written.
void write_saves(std::vector<PendingSave>& saves, const DataFileWriter::Store& store) {
  std::vector<std::optional<std::string>> refused(saves.size());
  std::optional<size_t> written;
  json document;
  for (size_t i = saves.size(); i-- > 0;) {
    try {
      auto read = saves[i].read_document();
      if (!read) {
        refused[i] = read.error();
      } else if (!is_storable_document(*read)) {
        refused[i] = invalid_data_text;
      } else {
        document = std::move(*read);
        written = i;
        break;
      }
    } catch (...) {
      refused[i] = internal_error_text(std::current_exception());
    }
  }
  Result<Nothing, std::string> outcome = Nothing{};
  if (written) {
    try {
      outcome = store(saves[*written].call.state().data_dir, document);
    } catch (...) {
      outcome = fail(internal_error_text(std::current_exception()));
    }
  }
  // Answers in the order of the calls, each after its document or a later
  // one is on the disk.
  for (size_t i = 0; i < saves.size(); ++i) {
    const Call& call = saves[i].call;
    if (refused[i]) {
      call.reject(*refused[i]);
    } else if (outcome) {
      call.resolve(json(nullptr));
    } else {
      call.reject(outcome.error());
    }
  }
}

// A save reads its message's arguments, then its document from them.
PendingSave pending_save(IncomingCall call, DocumentReader read_document) {
  Call answers(call.name, json::object(), call.responder, call.state);
  return PendingSave{std::move(answers),
                     [read = std::move(call.read_args), read_document]() -> Result<json, std::string> {
                       auto args = read();
                       if (!args) return fail(args.error());
                       return read_document(std::move(*args));
                     }};
}

}  // namespace

DataFileWriter::DataFileWriter(Store store) : store_(std::move(store)), thread_([this] { run(); }) {}

DataFileWriter::~DataFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DataFileWriter::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(work));
  }
  changed_.notify_all();
}

void DataFileWriter::post_save(PendingSave save) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(save));
  }
  changed_.notify_all();
}

void DataFileWriter::post_save(IncomingCall call, DocumentReader read_document) {
  post_save(pending_save(std::move(call), read_document));
}

void DataFileWriter::post_call(IncomingCall call, CommandFn command) {
  post([call = std::move(call), command] {
    if (auto read = call.read()) run_answering_once(command, *read);
  });
}

void DataFileWriter::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void DataFileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    std::vector<PendingSave> saves;
    if (auto* save = std::get_if<PendingSave>(&job)) {
      // Saves of the same folder that wait right behind it go with it.
      const auto& folder = save->call.state().data_dir.path();
      saves.push_back(std::move(*save));
      while (!queue_.empty()) {
        auto* next = std::get_if<PendingSave>(&queue_.front());
        if (!next || next->call.state().data_dir.path() != folder) break;
        saves.push_back(std::move(*next));
        queue_.pop_front();
      }
    }
    busy_ = true;
    lock.unlock();
    if (saves.empty()) {
      try {
        std::get<std::function<void()>>(job)();
      } catch (...) {
        // The work answers its own call; nothing is left to tell.
      }
    } else {
      write_saves(saves, store_);
    }
    saves.clear();
    job = Job{};
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

DataFileWriter& data_file_writer() {
  static auto* writer = new DataFileWriter(&store_document);  // lives as long as the process
  return *writer;
}

void write_save(PendingSave save, const DataFileWriter::Store& store) {
  std::vector<PendingSave> one;
  one.push_back(std::move(save));
  write_saves(one, store);
}

}  // namespace welm
