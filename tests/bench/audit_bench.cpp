// How close an audit run comes to the ideal of eight sites at a time, and what
// the text work on one page of the largest size read costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audit/audit_rules.h"
#include "commands/dispatcher.h"
#include "lib/unicode_text.h"
#include "support/local_server.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

constexpr auto site_latency = std::chrono::milliseconds(300);

std::string page_of_size(size_t size) {
  const std::string start =
      R"(<!doctype html><html lang="de"><head><meta charset="utf-8"><meta name="generator" content="WordPress 5.9">)"
      R"(<meta name="viewport" content="width=device-width"><title>Bäckerei Müller</title></head><body>)";
  const std::string block =
      "<div class=\"row\"><p>Frische Brötchen, Brezeln und Kuchen – täglich ab 6 Uhr. Über 40 Sorten Brot "
      "aus eigener Backstube, Größe und Gewicht nach Wunsch.</p><a href=\"/kontakt\">Kontakt</a></div>\n";
  std::string page = start;
  while (page.size() + block.size() < size) page += block;
  page += "<footer>© 2015 – 2019 Bäckerei Müller</footer></body></html>";
  return page;
}

// N sites, each answering a 50 KB page after 300 ms, audited by one call.
void BM_AuditRun(benchmark::State& state) {
  const auto sites = static_cast<size_t>(state.range(0));
  test::LocalServer server;
  server.routes().new_task_queue = [] { return new httplib::ThreadPool(64); };
  const std::string page = page_of_size(50'000);
  server.routes().Get(R"(/site/(\d+))", [&](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(site_latency);  // the site's own latency
    res.set_content(page, "text/html");
  });
  server.start();

  std::vector<std::string> urls;
  for (size_t i = 0; i < sites; ++i) urls.push_back(server.url("/site/" + std::to_string(i)));
  double ratio = 0;
  for (auto _ : state) {
    test::CallFixture fx;
    fx.state->site_client = HttpClient::build(site_client_settings()).value();
    const auto begin = std::chrono::steady_clock::now();
    dispatch_command(fx.make("audit_sites", {{"urls", urls}}));
    fx.out->wait_for_answer(600);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    state.SetIterationTime(took.count());
    const double ideal = std::ceil(static_cast<double>(sites) / 8.0) * std::chrono::duration<double>(site_latency).count();
    ratio = took.count() / ideal;
    if (fx.out->answer_json() != std::to_string(sites)) state.SkipWithError("wrong answer");
  }
  state.counters["time_over_ideal"] = ratio;
}
BENCHMARK(BM_AuditRun)->Arg(64)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Decoding, lower-casing and every pattern on a page of the read limit.
void BM_JudgeLargestPage(benchmark::State& state) {
  const std::string body = page_of_size(max_audit_body);
  for (auto _ : state) {
    FetchedPage page{true, "baeckerei-mueller.de", 200, 1.0, decode_utf8_lossy(body)};
    benchmark::DoNotOptimize(judge_fetched_page(page, 2025));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_JudgeLargestPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace welm

BENCHMARK_MAIN();
