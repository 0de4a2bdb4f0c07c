// What loading a year of leads costs the back end, step by step, against the
// page's own JSON.parse of the answer (JavaScriptCore, the page's engine).
//   read:         the data file into memory
//   handed on:    the program's own file checked and its white space taken out
//   tree parse:   a file in another form read into a tree
//   tree answer:  that tree written as the compact text the page receives
//   load_state:   the command, from the call to the answer text, on the
//                 program's own file and (tree road) on one whose keys are
//                 not sorted; its counters give the page's parse of that
//                 answer, timed beside it, and the ratio of the two
//   bridge ASCII: the answer written in ASCII alone, as the bridge sends it
//   page parse:   the page's JSON.parse of the answer as the bridge sends it,
//                 and (raw) of the answer as it stands
//   answer road:  the answer's road in the window up to the engine: the call
//                 handed to the data file's writer (writer_ms: until it runs
//                 there), the command (command_ms), the answer in ASCII
//                 (ascii_ms), the hop to the main loop (main_loop_ms) and the
//                 call's arguments made there (arguments_ms)
#include <benchmark/benchmark.h>

#include <glib.h>
#include <jsc/jsc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "commands/load_state_command.h"
#include "lib/call.h"
#include "lib/canonical_json.h"
#include "lib/data_file_writer.h"
#include "lib/file_io.h"
#include "lib/json_document.h"
#include "lib/store.h"
#include "lib/temp_folder.h"
#include "platform/main_queue.h"
#include "platform/page_function_arguments.h"
#include "shell/ascii_json.h"
#include "shell/page_answers.h"
#include "year_of_leads.h"

namespace {

using nlohmann::json;

// A data folder holding a year of leads: saved by the program, or written
// with its keys in the page's order (leads, settings, searches).
struct SavedYear {
  welm::test::TempFolder folder;
  explicit SavedYear(int leads, bool saved = true) {
    if (saved) {
      if (!welm::store_document(folder.path(), welm::bench::year_of_leads(leads))) throw std::runtime_error("save failed");
    } else {
      const json year = welm::bench::year_of_leads(leads);
      nlohmann::ordered_json unsorted;
      for (const char* key : {"leads", "settings", "searches"}) unsorted[key] = year[key];
      welm::test::write_bytes(file(), unsorted.dump(2));
    }
  }
  std::filesystem::path file() const { return welm::data_file_path(folder.path()); }
  std::string text() const { return *welm::read_whole_file(file()); }
};

// Keeps the last answer's text, as the bridge receives it.
class KeepingResponder : public welm::Responder {
 public:
  void answer(bool, std::string text) override { last = std::move(text); }
  void emit(std::string, std::string) override {}
  std::string last;
};

// The reply `{"ok":…}` as the bridge sends it, or with the answer as it stands.
std::string reply_text(const std::string& answer, bool ascii = true) {
  std::string reply = "{\"ok\":";
  if (ascii) {
    welm::append_ascii_json(reply, answer);
  } else {
    reply += answer;
  }
  return reply + "}";
}

// The page's parse of a reply, as the bridge does it.
class PageParse {
 public:
  PageParse() : context_(jsc_context_new()) {}
  ~PageParse() { g_object_unref(context_); }
  PageParse(const PageParse&) = delete;
  PageParse& operator=(const PageParse&) = delete;

  // Milliseconds of one JSON.parse of `reply`.
  double time(const std::string& reply) {
    JSCValue* text = jsc_value_new_string(context_, reply.c_str());
    jsc_context_set_value(context_, "reply", text);
    g_object_unref(text);
    const auto start = std::chrono::steady_clock::now();
    JSCValue* parsed = jsc_context_evaluate(context_, "JSON.parse(reply).ok.leads !== undefined", -1);
    const auto end = std::chrono::steady_clock::now();
    if (!jsc_value_to_boolean(parsed)) throw std::runtime_error("the page could not parse the answer");
    g_object_unref(parsed);
    return std::chrono::duration<double, std::milli>(end - start).count();
  }

 private:
  JSCContext* context_;
};

void BM_LoadRead(benchmark::State& state) {
  const SavedYear year(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(welm::read_whole_file(year.file()));
  state.counters["MB"] = static_cast<double>(year.text().size()) / 1e6;
}

void BM_LoadHandedOn(benchmark::State& state) {
  const std::string text = SavedYear(static_cast<int>(state.range(0))).text();
  for (auto _ : state) {
    if (!welm::compact_canonical_object(text)) state.SkipWithError("the program's own file is not handed on");
  }
}

void BM_LoadTreeParse(benchmark::State& state) {
  const std::string text = SavedYear(static_cast<int>(state.range(0)), false).text();
  for (auto _ : state) benchmark::DoNotOptimize(welm::parse_json_document(text));
}

void BM_LoadTreeAnswer(benchmark::State& state) {
  const json document = *welm::parse_json_document(SavedYear(static_cast<int>(state.range(0)), false).text());
  for (auto _ : state) benchmark::DoNotOptimize(document.dump(-1, ' ', false, json::error_handler_t::replace));
}

void load_state(benchmark::State& state, bool saved) {
  const SavedYear year(static_cast<int>(state.range(0)), saved);
  auto app_state = std::make_shared<welm::AppState>();
  app_state->data_dir = year.folder.path();
  auto responder = std::make_shared<KeepingResponder>();
  PageParse page;
  double command_ms = 0;
  double page_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    welm::command_load_state(welm::Call("load_state", json::object(), responder, app_state));
    command_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    page_ms += page.time(reply_text(responder->last));
    state.ResumeTiming();
  }
  state.counters["page_parse_ms"] = page_ms / static_cast<double>(state.iterations());
  state.counters["x_page_parse"] = command_ms / page_ms;
  state.counters["answer_MB"] = static_cast<double>(responder->last.size()) / 1e6;
}

void BM_LoadState(benchmark::State& state) { load_state(state, true); }
void BM_LoadStateTreeRoad(benchmark::State& state) { load_state(state, false); }

void BM_BridgeAscii(benchmark::State& state) {
  const std::string answer = *welm::read_document_file(SavedYear(static_cast<int>(state.range(0))).file());
  for (auto _ : state) benchmark::DoNotOptimize(reply_text(answer));
}

void page_parse(benchmark::State& state, bool ascii) {
  const std::string answer = *welm::read_document_file(SavedYear(static_cast<int>(state.range(0))).file());
  const std::string reply = reply_text(answer, ascii);
  PageParse page;
  for (auto _ : state) state.SetIterationTime(page.time(reply) / 1e3);
}

void BM_PageParse(benchmark::State& state) { page_parse(state, true); }
void BM_PageParseRaw(benchmark::State& state) { page_parse(state, false); }

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// When one answer passed each point of its road.
struct RoadMarks {
  Clock::time_point posted, started, answered, ascii, on_main, framed;
};

// Takes the answer as the window's responder does, then frames it on the main loop and ends the loop.
class RoadResponder : public welm::Responder {
 public:
  RoadResponder(RoadMarks& marks, GMainLoop* loop) : marks_(marks), loop_(loop) {}
  void answer(bool ok, std::string text) override {
    marks_.answered = Clock::now();
    std::string envelope = welm::answer_envelope(ok, std::move(text));
    marks_.ascii = Clock::now();
    welm::post_to_main([this, envelope = std::move(envelope)]() mutable {
      marks_.on_main = Clock::now();
      std::vector<welm::PageArgument> values;
      values.emplace_back(1.0);
      values.emplace_back(std::move(envelope));
      GVariant* arguments = g_variant_ref_sink(welm::page_function_arguments(std::move(values)));
      marks_.framed = Clock::now();
      g_variant_unref(arguments);
      g_main_loop_quit(loop_);
    });
  }
  void emit(std::string, std::string) override {}

 private:
  RoadMarks& marks_;
  GMainLoop* loop_;
};

void BM_AnswerRoad(benchmark::State& state) {
  const SavedYear year(static_cast<int>(state.range(0)));
  auto app_state = std::make_shared<welm::AppState>();
  app_state->data_dir = year.folder.path();
  // Nothing is saved here: a store that stores nothing.
  welm::DataFileWriter writer([](const welm::DataFolder&, const json&) {
    return welm::Result<welm::Nothing, std::string>(welm::Nothing{});
  });
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  RoadMarks marks;
  auto responder = std::make_shared<RoadResponder>(marks, loop);
  double writer_ms = 0, command_ms = 0, ascii_ms = 0, main_loop_ms = 0, arguments_ms = 0;
  for (auto _ : state) {
    marks.posted = Clock::now();
    welm::IncomingCall call{"load_state",
                            [&marks]() -> welm::Result<json, std::string> {
                              marks.started = Clock::now();
                              return json::object();
                            },
                            responder, app_state};
    writer.post_call(std::move(call), &welm::command_load_state);
    g_main_loop_run(loop);
    writer_ms += ms_between(marks.posted, marks.started);
    command_ms += ms_between(marks.started, marks.answered);
    ascii_ms += ms_between(marks.answered, marks.ascii);
    main_loop_ms += ms_between(marks.ascii, marks.on_main);
    arguments_ms += ms_between(marks.on_main, marks.framed);
  }
  const auto per = [&](double total) { return total / static_cast<double>(state.iterations()); };
  state.counters["writer_ms"] = per(writer_ms);
  state.counters["command_ms"] = per(command_ms);
  state.counters["ascii_ms"] = per(ascii_ms);
  state.counters["main_loop_ms"] = per(main_loop_ms);
  state.counters["arguments_ms"] = per(arguments_ms);
  writer.finish();
  g_main_loop_unref(loop);
}

BENCHMARK(BM_LoadRead)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadHandedOn)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadTreeParse)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadTreeAnswer)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadState)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadStateTreeRoad)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BridgeAscii)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageParse)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PageParseRaw)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AnswerRoad)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
