/*
 * Runs one worker thread that drains a queue of jobs in order, guarded by one mutex and one
 * condition variable. A job is either plain work or a queued save; run takes the front job and,
 * for a save, every directly following save with the same batch function and folder, then serves
 * them outside the lock. An empty queue with busy_ false means idle, which finish waits for; the
 * destructor sets stopping_ and joins once the queue is empty.
 */
#include "lib/data_file_writer.h"

#include "lib/store.h"

namespace welm {

// thread_ is the last member, so every other member is constructed before the thread starts
// running.
DataFileWriter::DataFileWriter(Store store) : store_(std::move(store)), thread_([this] { run(); }) {}

DataFileWriter::~DataFileWriter() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that run cannot miss it between checking and waiting.
    stopping_ = true;
  }
  changed_.notify_all();
  // run returns only once the queue is empty, so joining waits for all queued work.
  thread_.join();
}

void DataFileWriter::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(work));
  }
  changed_.notify_all();
}

void DataFileWriter::post_save(PendingSave save, SaveBatch serve) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(QueuedSave{std::move(save), serve});
  }
  changed_.notify_all();
}

void DataFileWriter::save_here(PendingSave save, SaveBatch serve) {
  // Served on the calling thread, past the queue, with the same handling of unanswered saves.
  std::vector<PendingSave> one;
  one.push_back(std::move(save));
  serve_saves(serve, one);
}

void DataFileWriter::post_call(IncomingCall call, CommandFn command) {
  post([call = std::move(call), command] {
    // A call whose arguments could not be read has already been refused by read.
    if (auto read = call.read()) run_answering_once(command, *read);
  });
}

void DataFileWriter::finish() {
  std::unique_lock lock(mutex_);
  // Also waits for the job in progress, since run pops a job before serving it.
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

// Each save answers exactly once, whatever its command does: the batch's
// form of `run_answering_once`.
void DataFileWriter::serve_saves(SaveBatch serve, std::span<PendingSave> saves) const {
  // A batch that returns leaves its unanswered saves with the no-answer text; a throw replaces it
  // with the internal-error text for all of them.
  std::string refusal = no_answer_text;
  try {
    serve(saves, store_);
  } catch (...) {
    refusal = internal_error_text(std::current_exception());
  }
  for (const PendingSave& save : saves) {
    if (!save.call.answered()) save.call.reject(refusal);
  }
}

void DataFileWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    // Reached only when stopping with nothing queued, so queued work still runs first.
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    std::vector<PendingSave> saves;
    SaveBatch serve = nullptr;
    if (auto* first = std::get_if<QueuedSave>(&job)) {
      // Saves of the same folder and command that wait right behind it go with it.
      const auto& folder = first->save.call.app_state().data_dir.path();
      serve = first->serve;
      saves.push_back(std::move(first->save));
      while (!queue_.empty()) {
        auto* next = std::get_if<QueuedSave>(&queue_.front());
        // Example: save, save, work, save to one folder with one serve gives a batch of two, then
        // the work, then a batch of one.
        if (!next || next->serve != serve || next->save.call.app_state().data_dir.path() != folder) break;
        saves.push_back(std::move(next->save));
        queue_.pop_front();
      }
    }
    busy_ = true;
    // Unlocked while working, so post and post_save can keep queueing.
    lock.unlock();
    try {
      if (saves.empty()) {
        std::get<std::function<void()>>(job)();
      } else {
        serve_saves(serve, saves);
      }
    } catch (...) {
      // The work answers its own calls; nothing is left to tell.
    }
    // Cleared before relocking, so captured calls and documents are released outside the lock.
    saves.clear();
    job = Job{};
    lock.lock();
    busy_ = false;
    // Wakes finish, which waits for an empty queue and busy_ false.
    changed_.notify_all();
  }
}

DataFileWriter& data_file_writer() {
  // Allocated and never deleted, so no destructor joins its thread at exit.
  static auto* writer = new DataFileWriter(&store_document);  // lives as long as the process
  return *writer;
}

}  // namespace welm
