// What a save of a year of leads (5,000, about 700 bytes each) costs the
// window's main loop, the old way and the new way, and what the writer
// thread does instead.
//   before: the page's object turned into JSON text and parsed, and the file
//           written, all on the main loop
//   after:  the page's JSON text taken and its head read on the main loop;
//           reading and writing on the writer thread
#include <benchmark/benchmark.h>

#include <jsc/jsc.h>

#include <string>

#include "lib/data_file_writer.h"
#include "lib/store.h"
#include "lib/temp_folder.h"
#include "shell/page_invoke.h"
#include "shell/page_message.h"
#include "year_of_leads.h"

namespace {

using nlohmann::json;

std::string message_text(int leads) {
  const json data = welm::bench::year_of_leads(leads);
  // In the page's order: the head first, as JSON.stringify writes it.
  nlohmann::ordered_json message;
  message["kind"] = "invoke";
  message["cmd"] = "save_state";
  message["args"]["data"] = data;
  return message.dump();
}

// Answers go nowhere: only the time until the main loop is free counts.
class NoResponder : public welm::Responder {
 public:
  void answer(bool, std::string) override {}
  void emit(std::string, std::string) override {}
};

void BM_SaveOnTheMainLoopBefore(benchmark::State& state) {
  const std::string text = message_text(static_cast<int>(state.range(0)));
  welm::test::TempFolder dir;
  JSCContext* context = jsc_context_new();
  JSCValue* message = jsc_value_new_from_json(context, text.c_str());
  for (auto _ : state) {
    gchar* json_text = jsc_value_to_json(message, 0);
    const json body = json::parse(json_text);
    g_free(json_text);
    if (!welm::store_document(dir.path(), body["args"]["data"])) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  g_object_unref(message);
  g_object_unref(context);
}

void BM_SaveOnTheMainLoopAfter(benchmark::State& state) {
  const std::string text = message_text(static_cast<int>(state.range(0)));
  welm::test::TempFolder dir;
  auto app_state = std::make_shared<welm::AppState>();
  app_state->data_dir = dir.path();
  welm::DataFileWriter writer(&welm::store_document);
  JSCContext* context = jsc_context_new();
  JSCValue* message = jsc_value_new_string(context, text.c_str());
  for (auto _ : state) {
    gchar* raw = jsc_value_to_string(message);
    std::string taken = raw;
    g_free(raw);
    const welm::PageEnvelope envelope = welm::peek_envelope(taken);
    welm::serve_invoke(std::move(taken), envelope, std::make_shared<NoResponder>(), app_state, writer);
    state.PauseTiming();
    writer.finish();
    state.ResumeTiming();
  }
  g_object_unref(message);
  g_object_unref(context);
}

void BM_SaveOnTheWriterAfter(benchmark::State& state) {
  const std::string text = message_text(static_cast<int>(state.range(0)));
  welm::test::TempFolder dir;
  for (auto _ : state) {
    auto message = welm::read_page_message(text);
    if (!message || !welm::store_document(dir.path(), (*message)["args"]["data"])) state.SkipWithError("save failed");
  }
}

void BM_DataFileText(benchmark::State& state) {
  const json data = json::parse(message_text(static_cast<int>(state.range(0))))["args"]["data"];
  for (auto _ : state) benchmark::DoNotOptimize(welm::stored_file_text(data));
}

BENCHMARK(BM_SaveOnTheMainLoopBefore)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveOnTheMainLoopAfter)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveOnTheWriterAfter)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DataFileText)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
