#include "lib/json_stream.h"

#include <atomic>
#include <istream>
#include <system_error>

namespace welm {

namespace {

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::thread start_thread(std::function<void()> body) { return std::thread(std::move(body)); }

std::atomic<JsonStream::ThreadStarter> thread_starter{&start_thread};

}  // namespace

JsonStream::ThreadStarter JsonStream::replace_thread_starter(ThreadStarter starter) {
  return thread_starter.exchange(starter);
}

JsonStream::JsonStream(Handler& handler) : handler_(handler) {}

JsonStream::~JsonStream() { close_and_join(); }

// The reader would skip a byte-order mark and take a NUL byte for the end of
// the text; here both make the text unreadable, as in parse_json_document.
// The reader also keeps every character between two strings or numbers, so
// it gets only the first of a run of white space outside strings: one blank
// separates two values just as well as a million do.
bool JsonStream::take_in(std::string_view piece) {
  taken_.resize(piece.size());
  char* out = taken_.data();
  for (const char c : piece) {
    if (c == '\0' || (seen_++ == 0 && c == '\xEF')) return false;
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_string_ = false;
      }
    } else if (is_white_space(c)) {
      if (after_white_space_) continue;
      after_white_space_ = true;
    } else {
      after_white_space_ = false;
      in_string_ = c == '"';
    }
    *out++ = c;
  }
  taken_.resize(static_cast<size_t>(out - taken_.data()));
  return true;
}

bool JsonStream::feed(std::string_view piece) {
  if (bad_bytes_) return false;
  if (!take_in(piece)) {
    bad_bytes_ = true;
    close_and_join();
    return false;
  }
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
  if (taken_.empty()) return true;
  offered_ = taken_;
  changed_.notify_all();
  // The reader reads `taken_` in place: wait until it is read through.
  changed_.wait(lock, [this] { return offered_.empty() || ended_; });
  return !ended_;
}

bool JsonStream::finish() {
  if (!started_) return false;  // nothing arrived: no JSON value
  close_and_join();
  std::lock_guard lock(mutex_);
  return accepted_ && !bad_bytes_;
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
    std::istream text(&pieces_);
    accepted = nlohmann::json::sax_parse(text, &handler_);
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
  // The reader only reads; the buffer is the feeding side's piece as it is.
  char* begin = const_cast<char*>(owner_.offered_.data());
  setg(begin, begin, begin + owner_.offered_.size());
  return traits_type::to_int_type(*gptr());
}

}  // namespace welm
