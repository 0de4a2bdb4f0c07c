// Preloaded into the program under test, tells a test the heap bytes in use.
//
// Acts only in the process named $WELM_HEAP_PROBE_PROGRAM (the driver loads it
// too and does nothing): one thread answers each request on the FIFO
// $WELM_HEAP_PROBE_DIR/ask (open, write, close) with the malloc heap's bytes in
// use over all arenas, written to the FIFO $WELM_HEAP_PROBE_DIR/heap.
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void answer_requests(const std::string& ask_path, const std::string& heap_path) {
  for (;;) {
    // Blocks until the test opens the other end; its close ends the request.
    const int ask = open(ask_path.c_str(), O_RDONLY);
    if (ask < 0) return;
    char sink[64];
    while (read(ask, sink, sizeof sink) > 0) {
    }
    close(ask);
    const std::string text = std::to_string(mallinfo2().uordblks) + "\n";
    const int heap = open(heap_path.c_str(), O_WRONLY);
    if (heap < 0) return;
    const bool written = write(heap, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(heap);
    if (!written) return;
  }
}

__attribute__((constructor)) void start_heap_probe() {
  const char* program = std::getenv("WELM_HEAP_PROBE_PROGRAM");
  const char* dir = std::getenv("WELM_HEAP_PROBE_DIR");
  if (!program || !dir || std::strcmp(program_invocation_short_name, program) != 0) return;
  // The program's own helpers (web process, network process) go without it.
  unsetenv("LD_PRELOAD");
  std::thread(answer_requests, std::string(dir) + "/ask", std::string(dir) + "/heap").detach();
}

}  // namespace
