#include "lib/json_stream.h"

#include <atomic>
#include <system_error>

#include "lib/json_events.h"

namespace welm {

namespace {

std::thread start_thread(std::function<void()> body) { return std::thread(std::move(body)); }

std::atomic<JsonStream::ThreadStarter> thread_starter{&start_thread};

}  // namespace

JsonStream::ThreadStarter JsonStream::replace_thread_starter(ThreadStarter starter) {
  return thread_starter.exchange(starter);
}

JsonStream::JsonStream(Handler& handler, size_t longest_text) : handler_(handler), longest_text_(longest_text) {}

JsonStream::~JsonStream() { close_and_join(); }

bool JsonStream::feed(std::string_view piece) {
  if (!started_) {
    started_ = true;
    try {
      reader_ = thread_starter.load()([this] { read(); });
    } catch (const std::system_error&) {
      without_reader_ = true;
      std::lock_guard lock(mutex_);
      ended_ = true;  // the text stays unread
    }
  }
  std::unique_lock lock(mutex_);
  if (ended_) return false;
  if (piece.empty()) return true;
  offered_ = piece;
  changed_.notify_all();
  // The reader reads the piece in place: wait until it is read through.
  changed_.wait(lock, [this] { return offered_.empty() || ended_; });
  return !ended_;
}

bool JsonStream::finish() {
  if (!started_) return false;  // nothing arrived: no JSON value
  close_and_join();
  std::lock_guard lock(mutex_);
  return accepted_;
}

void JsonStream::close_and_join() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  if (reader_.joinable()) reader_.join();
}

void JsonStream::read() {
  bool accepted = false;
  try {
    accepted = read_json_events(pieces_, handler_, longest_text_);
  } catch (...) {
    accepted = false;  // out of memory, or a handler that threw
  }
  std::lock_guard lock(mutex_);
  accepted_ = accepted;
  ended_ = true;
  changed_.notify_all();
}

JsonStream::Pieces::int_type JsonStream::Pieces::underflow() {
  std::unique_lock lock(owner_.mutex_);
  if (owner_.holding_) {
    owner_.holding_ = false;
    owner_.offered_ = {};
    owner_.changed_.notify_all();
  }
  owner_.changed_.wait(lock, [this] { return !owner_.offered_.empty() || owner_.closed_; });
  if (owner_.offered_.empty()) {
    setg(nullptr, nullptr, nullptr);
    return traits_type::eof();
  }
  owner_.holding_ = true;
  // The reader only reads; the buffer is the fed piece as it is.
  char* begin = const_cast<char*>(owner_.offered_.data());
  setg(begin, begin, begin + owner_.offered_.size());
  return traits_type::to_int_type(*gptr());
}

}  // namespace welm
