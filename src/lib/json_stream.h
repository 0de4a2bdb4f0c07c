#pragma once
// A JSON text read while it arrives, piece by piece, so that a large answer
// never has to be held whole: a SAX handler sees it on a thread of its own.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <streambuf>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

namespace welm {

class JsonStream {
 public:
  using Handler = nlohmann::json_sax<nlohmann::json>;

  // The reader holds each string or number whole, together with all the
  // structure and white space up to the next one: no such run of the text
  // may be longer than `max_run_bytes`.
  JsonStream(Handler& handler, size_t max_run_bytes);
  ~JsonStream();
  JsonStream(const JsonStream&) = delete;
  JsonStream& operator=(const JsonStream&) = delete;

  // Hands the next piece over and waits until it is read. False once the
  // reading has ended early: the text is no JSON or the handler refused it.
  bool feed(std::string_view piece);

  // The text is complete. True when it was exactly one JSON value in valid
  // UTF-8, with only white space around it (no byte-order mark, no NUL
  // byte), and the handler accepted all of it.
  bool finish();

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

  bool scan(std::string_view piece);
  void read();
  void close_and_join();

  Handler& handler_;
  const size_t max_run_bytes_;
  Pieces pieces_{*this};

  // What the two threads share.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string_view offered_;  // the piece being read; empty once it is read
  bool holding_ = false;      // the reader's buffer points into `offered_`
  bool closed_ = false;       // no more pieces come
  bool ended_ = false;        // the reading has ended
  bool accepted_ = false;     // its outcome

  // The feeding side's own check of the raw bytes.
  bool started_ = false;
  bool bad_bytes_ = false;
  size_t seen_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
  bool in_number_ = false;
  size_t run_ = 0;
  std::thread reader_;
};

}  // namespace welm
