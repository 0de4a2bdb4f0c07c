#include "lib/json_stream.h"

#include <istream>
#include <system_error>

namespace welm {

namespace {

bool is_number_start(char c) { return c == '-' || (c >= '0' && c <= '9'); }

bool continues_number(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

}  // namespace

JsonStream::JsonStream(Handler& handler, size_t max_run_bytes)
    : handler_(handler), max_run_bytes_(max_run_bytes) {}

JsonStream::~JsonStream() { close_and_join(); }

// The reader would skip a byte-order mark and take a NUL byte for the end of
// the text; here both make the text unreadable, as in parse_json_document.
// The reader gathers the characters from the start of one string or number
// to the start of the next (a string whole, and all structure and white
// space behind it), so that run is what is measured.
bool JsonStream::scan(std::string_view piece) {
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
      ++run_;
    } else if (c == '"') {
      in_string_ = true;
      in_number_ = false;
      run_ = 1;
    } else if (!in_number_ && is_number_start(c)) {
      in_number_ = true;
      run_ = 1;
    } else {
      in_number_ = in_number_ && continues_number(c);
      ++run_;
    }
    if (run_ > max_run_bytes_) return false;
  }
  return true;
}

bool JsonStream::feed(std::string_view piece) {
  if (bad_bytes_) return false;
  if (!scan(piece)) {
    bad_bytes_ = true;
    close_and_join();
    return false;
  }
  if (!started_) {
    started_ = true;
    try {
      reader_ = std::thread([this] { read(); });
    } catch (const std::system_error&) {
      std::lock_guard lock(mutex_);
      ended_ = true;  // no thread to read with: the text stays unread
    }
  }
  std::unique_lock lock(mutex_);
  if (ended_) return false;
  if (piece.empty()) return true;
  offered_ = piece;
  changed_.notify_all();
  // The piece belongs to the caller: wait until it is read through.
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
  // The reader only reads; the buffer is the caller's piece as it is.
  char* begin = const_cast<char*>(owner_.offered_.data());
  setg(begin, begin, begin + owner_.offered_.size());
  return traits_type::to_int_type(*gptr());
}

}  // namespace welm
