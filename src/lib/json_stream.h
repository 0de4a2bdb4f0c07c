#pragma once
// A JSON text read while it arrives, piece by piece, so that a large answer
// never has to be held whole: a SAX handler sees it on a thread of its own.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

namespace welm {

class JsonStream {
 public:
  using Handler = nlohmann::json_sax<nlohmann::json>;

  // Starts the reader's thread, or throws std::system_error as std::thread
  // does when the system has none to give.
  using ThreadStarter = std::thread (*)(std::function<void()> body);

  // The reader holds the text or number it is reading and nothing of the
  // structure or white space around it (lib/json_events.h); a text longer
  // than `longest_text` bytes reaches the handler cut to its first
  // `longest_text + 1`, so that its memory stays bounded however long the
  // text is.
  explicit JsonStream(Handler& handler, size_t longest_text = SIZE_MAX);
  ~JsonStream();
  JsonStream(const JsonStream&) = delete;
  JsonStream& operator=(const JsonStream&) = delete;

  // Hands the next piece over and waits until it is read (the reader reads
  // it in place). False once the reading has ended early: the text is no
  // JSON or the handler refused it.
  bool feed(std::string_view piece);

  // The text is complete. True when it was exactly one JSON value in valid
  // UTF-8, with only white space around it (no byte-order mark, no NUL
  // byte), and the handler accepted all of it.
  bool finish();

  // No thread could be started to read with: the text was not read at all.
  bool without_reader() const { return without_reader_; }

  // Puts in how reader threads are started from now on; gives back the one
  // before. Tests make the start fail with it.
  static ThreadStarter replace_thread_starter(ThreadStarter starter);

 private:
  // The reading side: sees the pieces as one stream of characters.
  class Pieces : public std::streambuf {
   public:
    explicit Pieces(JsonStream& owner) : owner_(owner) {}

   protected:
    int_type underflow() override;

   private:
    JsonStream& owner_;
  };

  void read();
  void close_and_join();

  Handler& handler_;
  size_t longest_text_;
  Pieces pieces_{*this};

  // What the two threads share.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string_view offered_;  // the piece being read; empty once it is read
  bool holding_ = false;      // the reader's buffer points into `offered_`
  bool closed_ = false;       // no more pieces come
  bool ended_ = false;        // the reading has ended
  bool accepted_ = false;     // its outcome

  // The feeding side's own.
  bool started_ = false;
  bool without_reader_ = false;
  std::thread reader_;
};

}  // namespace welm
