#pragma once
// The two ends of every decoder: the bytes read one at a time (a decoder may
// put back the bytes it has just read, to read them again), and the text
// written as UTF-8, where each error becomes one U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace welm::site {

inline constexpr int end_of_queue = -1;

class ByteQueue {
 public:
  explicit ByteQueue(std::string_view bytes) : bytes_(bytes) {}

  // The next byte, or end_of_queue as often as it is asked for.
  int read() {
    if (at_ == bytes_.size()) return end_of_queue;
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  // Puts back the last `count` bytes read; only ever bytes just read, in
  // their order, so the queue steps back over them. Putting back the end
  // of the queue is a no-op: it stays the next item anyway.
  void unread(size_t count) { at_ -= count; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

class TextSink {
 public:
  explicit TextSink(size_t expected_size) { text_.reserve(expected_size); }

  void ascii(int byte) { text_.push_back(static_cast<char>(byte)); }
  void code_point(char32_t c) {
    if (c < 0x80) {
      text_.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      text_.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      text_.push_back(static_cast<char>(0xE0 | (c >> 12)));
      text_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      text_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      text_.push_back(static_cast<char>(0xF0 | (c >> 18)));
      text_.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      text_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      text_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  void error() { text_.append("\xEF\xBF\xBD"); }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

inline bool is_ascii_byte(int byte) { return byte >= 0x00 && byte <= 0x7F; }

}  // namespace welm::site
