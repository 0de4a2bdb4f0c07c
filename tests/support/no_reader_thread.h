#pragma once
// While one lives, no reader thread of a JSON stream can be started: the
// start fails as std::thread fails when the system has no thread to give.
#include <functional>
#include <system_error>
#include <thread>

#include "lib/json_stream.h"

namespace welm::test {

class NoReaderThread {
 public:
  NoReaderThread() : before_(JsonStream::replace_thread_starter(&refuse)) {}
  ~NoReaderThread() { JsonStream::replace_thread_starter(before_); }
  NoReaderThread(const NoReaderThread&) = delete;
  NoReaderThread& operator=(const NoReaderThread&) = delete;

 private:
  static std::thread refuse(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  JsonStream::ThreadStarter before_;
};

}  // namespace welm::test
