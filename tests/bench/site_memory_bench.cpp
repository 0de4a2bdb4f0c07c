// The whole process's peak resident memory (VmHWM) for analyses of pages of
// one size and many shapes (site/page_shapes.h): a page of text, and pages
// that are one huge piece of one kind, an image address, a logo or a link
// that the answer keeps, a tag, a style element and more. Each analysis
// takes the window's road from the page's message to the reply: the invoke
// served as the window serves it, the command on the worker pool, its answer
// text put into its envelope in ASCII by the thread that answers, handed to
// the main loop and put into the value that goes to the web view, through
// the window's own page protocol (only the web view's own copies are left
// out). Each figure comes from a fresh process: how far the
// analyses raised its peak above what it held before. growth_MiB is that
// rise, x_text the rise against the text page's with as many analyses at
// once; each the highest of three processes.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/data_file_writer.h"
#include "lib/http_client.h"
#include "lib/run_time.h"
#include "platform/main_queue.h"
#include "platform/page_function_arguments.h"
#include "shell/page_answers.h"
#include "shell/page_invoke.h"
#include "shell/page_message.h"
#include "site/page_server.h"
#include "site/page_shapes.h"

namespace {

using namespace welm;

constexpr size_t page_bytes = 31u << 20;
constexpr size_t warm_up_bytes = 64u << 10;
constexpr double mib = 1 << 20;

size_t status_bytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::stoull(line.substr(key.size())) * 1024;  // in kB
  }
  return 0;
}

// The page's side of the main loop for the analyses of one round: each
// answer's arguments become the value the window gives the web view.
class Round : public PageView {
 public:
  explicit Round(int calls) : left_(calls), loop_(g_main_loop_new(nullptr, FALSE)) {}
  ~Round() override { g_main_loop_unref(loop_); }

  void call_function(std::string_view name, std::vector<PageArgument> arguments) override {
    if (name != page_answer_function) return;
    all_ok_ = all_ok_ && std::get<std::string>(arguments.at(1)).starts_with("{\"ok\":");
    GVariant* values = g_variant_ref_sink(page_function_arguments(std::move(arguments)));
    g_variant_unref(values);
    if (--left_ == 0) g_main_loop_quit(loop_);
  }
  void post_to_main(std::function<void()> work) override { welm::post_to_main(std::move(work)); }

  // Until every call of the round has its reply; false when one was refused.
  bool run() {
    g_main_loop_run(loop_);
    return all_ok_;
  }

 private:
  int left_;
  bool all_ok_ = true;
  GMainLoop* loop_;
};

bool analyze(const std::string& url, int at_once, const std::shared_ptr<const AppState>& state) {
  auto round = std::make_shared<Round>(at_once);
  const std::string message =
      nlohmann::json{{"kind", "invoke"}, {"cmd", "analyze_site"}, {"args", {{"url", url}}}}.dump();
  for (int i = 0; i < at_once; ++i) {
    // Answered on the later road, as an analysis always is.
    auto reply = std::make_shared<PageReply>(round, [](std::string) {});
    serve_invoke(message, peek_envelope(message), reply->responder(), state, data_file_writer());
    reply->end_handling();
  }
  return round->run();
}

// In the child: the rise of the peak while `at_once` analyses of the shape's
// page run; the same analyses of a small page of that shape came first, so
// that the patterns are compiled and the workers started.
int measure(const std::string& shape_name, int at_once) {
  for (const auto& shape : site::test::page_shapes()) {
    if (shape.name != shape_name) continue;
    const std::string page = shape.page(page_bytes);
    const std::string small_page = shape.page(warm_up_bytes);
    site::test::PageServer server(page, 1 << 20);
    site::test::PageServer warm_up_server(small_page);
    auto state = std::make_shared<AppState>();
    state->site_client = HttpClient::build(site_client_settings()).value();
    if (!analyze(warm_up_server.url(), at_once, state)) return 1;
    malloc_trim(0);
    const size_t before = status_bytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    if (!analyze(server.url(), at_once, state)) return 1;
    std::printf("%zu\n", status_bytes("VmHWM:") - before);
    return 0;
  }
  return 2;
}

// The rise measured in a process of its own, in bytes; 0 when it failed.
size_t rise_in_child(const std::string& shape, int at_once) {
  const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --measure " + shape + " " +
                              std::to_string(at_once);
  FILE* child = popen(command.c_str(), "r");
  if (!child) return 0;
  unsigned long long bytes = 0;
  if (std::fscanf(child, "%llu", &bytes) != 1) bytes = 0;
  return pclose(child) == 0 ? static_cast<size_t>(bytes) : 0;
}

// The highest rise of a few processes: whether a worker still holds its
// part when the main loop takes the answer is a matter of timing.
constexpr int processes = 3;
size_t highest_rise(const std::string& shape, int at_once) {
  size_t highest = 0;
  for (int i = 0; i < processes; ++i) {
    const size_t rise = rise_in_child(shape, at_once);
    if (rise == 0) return 0;
    highest = std::max(highest, rise);
  }
  return highest;
}

std::map<int, size_t>& text_rises() {
  static std::map<int, size_t> rises;
  return rises;
}

void rise_of(benchmark::State& state, const std::string& shape, int at_once) {
  size_t rise = 0;
  for (auto _ : state) rise = highest_rise(shape, at_once);
  if (rise == 0) return state.SkipWithError("a measuring process failed");
  if (shape == "text") text_rises()[at_once] = rise;
  if (!text_rises().contains(at_once)) text_rises()[at_once] = highest_rise("text", at_once);
  state.counters["growth_MiB"] = static_cast<double>(rise) / mib;
  state.counters["x_text"] = static_cast<double>(rise) / static_cast<double>(text_rises()[at_once]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--measure") {
    allocate_large_blocks_apart();  // as the program does at its start
    return measure(argv[2], std::atoi(argv[3]));
  }
  for (const auto& shape : site::test::page_shapes()) {
    for (const int at_once : {1, 8}) {
      const std::string name = shape.name;
      benchmark::RegisterBenchmark(("BM_SiteAnswerPeak/" + name + "/" + std::to_string(at_once)).c_str(),
                                   [name, at_once](benchmark::State& state) { rise_of(state, name, at_once); })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
