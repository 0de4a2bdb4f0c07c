// The whole reading of one page, without the network: decoding, the page
// stages, the style text and the colour and font ranking. The time column is
// the time per page (ms); peak_heap_MB the most heap in use while reading,
// the page itself not counted. Then pages of one huge piece of each kind,
// read through the command from a local server, one and eight at once:
// peak_heap_MB there is all the heap the analyses raised the process by.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "site/charset_decoding.h"
#include "site/heap_peak.h"
#include "site/page_server.h"
#include "site/page_shapes.h"
#include "site/site_analysis_command.h"
#include "support/recording_responder.h"

namespace {

using namespace welm;

// A business page as they come: head, style block, navigation, sections of
// headings, paragraphs, images and links, a footer; repeated to the size.
std::string realistic_page(size_t bytes) {
  std::string page =
      "<!DOCTYPE html><html lang='de'><head><meta charset='utf-8'><title>B\xC3\xA4" "ckerei M\xC3\xBCller</title>"
      "<meta name='description' content='Frische Br\xC3\xB6tchen seit 1920'>"
      "<meta property='og:image' content='/bilder/laden.jpg'><meta name='theme-color' content='#8B4513'>"
      "<link rel='stylesheet' href='https://fonts.googleapis.com/css2?family=Lora:wght@400;700&display=swap'>"
      "<link rel='stylesheet' href='/css/main.css'><style>body{font-family:'Lora',serif;color:#3a2a1a}"
      ".btn{background:#c0392b;color:#fff}</style><script>window.dataLayer=[];</script></head><body>"
      "<header><img src='/logo.svg' alt='Logo B\xC3\xA4" "ckerei'><nav><a href='/'>Start</a>"
      "<a href='/sortiment'>Sortiment</a><a href='/kontakt'>Kontakt</a></nav></header>";
  int section = 0;
  while (page.size() < bytes) {
    const std::string n = std::to_string(section++);
    page += "<section class='block-" + n + "'><h2>Unser Angebot " + n +
            "</h2><p>Wir backen jeden Tag frisch f\xC3\xBCr Sie: Br\xC3\xB6tchen, Brot und Kuchen aus der Region, "
            "mit Zeit und Handwerk gemacht &amp; mit Liebe verkauft.</p><div class='row'><img src='/bilder/" +
            n + ".jpg' alt='Brot " + n + "' class='photo'><a href='/produkt/" + n +
            "' class='btn' style='color:#c0392b'>Mehr erfahren</a></div><ul><li>Roggen</li><li>Dinkel</li></ul>"
            "</section>\n";
  }
  page += "<footer><h3>\xC3\x96" "ffnungszeiten</h3><p>Mo\xE2\x80\x93" "Fr 6\xE2\x80\x93" "18 Uhr, Sa 6\xE2\x80\x93"
          "12 Uhr</p><p>Tel. 0621 123456 \xC2\xB7 <a href='mailto:info@example.de'>info@example.de</a> \xC2\xB7 "
          "<a href='https://www.facebook.com/baecker'>Facebook</a></p><p>\xC2\xA9 2024 B\xC3\xA4" "ckerei</p>"
          "</footer></body></html>";
  return page;
}

// Tens of thousands of tags that are opened and never closed.
std::string pathological_page(size_t bytes) {
  std::string page;
  while (page.size() < bytes) {
    page += "<p><a href='/x'><title><h1><nav><style><script><noscript><svg><img src='a.png' "
            "<link rel=stylesheet href='/s.css' <meta name='description' content='x' #abc 0621 ";
  }
  return page;
}

// Running text without a single tag: the page text is the whole page.
std::string plain_page(size_t bytes) {
  std::string page = "<html><body>";
  while (page.size() < bytes) {
    page += "Wir backen jeden Tag frisch f\xC3\xBCr Sie: Br\xC3\xB6tchen, Brot und Kuchen aus der Region, "
            "mit Zeit und Handwerk gemacht &amp; mit Liebe verkauft. ";
  }
  return page + "</body></html>";
}

// Every kind of element the reading collects, far more of each than its list holds.
std::string tag_heavy_page(size_t bytes) {
  std::string page = "<html><head><title>Viele Tags</title></head><body>";
  for (size_t n = 0; page.size() < bytes; ++n) {
    const std::string i = std::to_string(n);
    page += "<h2>Abschnitt " + i + "</h2><nav><a href='/seite/" + i + "'>Seite " + i + "</a></nav><img src='/bild/" + i +
            ".jpg' alt='Bild " + i + "'><a href='tel:0621 " + i + "'>Anruf</a><a href='mailto:a" + i +
            "@example.de'>Post</a><a href='https://facebook.com/" + i + "'>fb</a><meta name='theme-color' content='#" +
            i + "'><p>Ein Absatz " + i + " mit genug Text, damit er als Absatztext gilt und gelesen wird.</p>\n";
  }
  return page + "</body></html>";
}

// Headings only, every one distinct.
std::string heading_page(size_t bytes) {
  std::string page = "<html><body>";
  for (size_t n = 0; page.size() < bytes; ++n) page += "<h1>\xC3\x9C" "berschrift " + std::to_string(n) + "</h1>\n";
  return page + "</body></html>";
}

// A different colour in every style attribute and in every rule of a style block.
std::string color_page(size_t bytes) {
  const auto hex = [](size_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%06zx", value & 0xffffff);
    return std::string(text);
  };
  std::string page = "<html><head><style>";
  size_t n = 0;
  for (; page.size() < bytes / 2; ++n) page += ".c" + std::to_string(n) + "{color:#" + hex(n * 7919) + "}\n";
  page += "</style></head><body>";
  for (; page.size() < bytes; ++n) page += "<div style='color:#" + hex(n * 7919) + "'>x</div>\n";
  return page + "</body></html>";
}

// Decoding, then what the command does with the markup, without the network.
void read_whole_page(const std::string& body, const Url& page) {
  std::string markup = site::decode_body(body, "text/html; charset=utf-8");
  site::SiteAnalysis record = site::analyze_page(std::move(markup), page, [](const std::vector<std::string>&, std::string&) {});
  benchmark::DoNotOptimize(record);
}

void run(benchmark::State& state, const std::string& body) {
  const auto page = parse_url("https://www.example.de/");
  read_whole_page(body, *page);  // patterns compiled before timing
  const size_t held = site::test::heap_peak_of([&] {
    for (auto _ : state) read_whole_page(body, *page);
  });
  state.counters["page_MB"] = static_cast<double>(body.size()) / 1e6;
  state.counters["peak_heap_MB"] = static_cast<double>(held) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_RealisticPage(benchmark::State& state) {
  run(state, realistic_page(static_cast<size_t>(state.range(0)) * 1024));
}
void BM_PathologicalPage(benchmark::State& state) {
  run(state, pathological_page(static_cast<size_t>(state.range(0)) * 1024));
}

void BM_PlainPage(benchmark::State& state) { run(state, plain_page(static_cast<size_t>(state.range(0)) * 1024)); }
void BM_TagHeavyPage(benchmark::State& state) {
  run(state, tag_heavy_page(static_cast<size_t>(state.range(0)) * 1024));
}
void BM_HeadingPage(benchmark::State& state) { run(state, heading_page(static_cast<size_t>(state.range(0)) * 1024)); }
void BM_ColorPage(benchmark::State& state) { run(state, color_page(static_cast<size_t>(state.range(0)) * 1024)); }
// Pages of one size whose colours differ in number: the time for 8,000 or
// more distinct colours against the time for 4,000 in a page of that size.
void BM_DistinctColours(benchmark::State& state) {
  const auto page = site::test::colours("<html><body><div>", "</div></body></html>", static_cast<size_t>(state.range(1)));
  run(state, page(static_cast<size_t>(state.range(0)) * 1024));
}

// Sizes in KiB; 32768 is the largest page the command reads.
BENCHMARK(BM_RealisticPage)->Arg(256)->Arg(2048)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathologicalPage)->Arg(512)->Arg(4096)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPage)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagHeavyPage)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadingPage)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorPage)->Arg(32768)->Unit(benchmark::kMillisecond);
// 0 stands for as many different colours as fit: 65,000 in 512 KiB, four
// million in the largest page read.
BENCHMARK(BM_DistinctColours)
    ->ArgsProduct({{512, 32768}, {4000, 8000, 16000, 0}})
    ->Unit(benchmark::kMillisecond);

// The page from a local server, analysed by `at_once` commands at the same time.
void analyze_through_command(benchmark::State& state, const std::string& body, int at_once) {
  site::test::PageServer server(body, 1 << 20);
  const auto client = HttpClient::build(site_client_settings()).value();
  const auto analyze = [&] {
    test::CallFixture fx;
    fx.state->site_client = client;
    // On this thread, so that all it freed is freed when it returns.
    command_analyze_site(fx.make("analyze_site", {{"url", server.url()}}));
    if (!fx.out->answer_ok()) state.SkipWithError("no answer");
  };
  analyze();  // patterns compiled, connections open
  for (auto _ : state) {
    const size_t held = site::test::heap_peak_of([&] {
      std::vector<std::thread> calls;
      for (int i = 0; i < at_once; ++i) calls.emplace_back(analyze);
      for (auto& call : calls) call.join();
    });
    state.counters["peak_heap_MB"] = static_cast<double>(held) / 1e6;
  }
  state.counters["page_MB"] = static_cast<double>(body.size()) / 1e6;
}

constexpr size_t shape_bytes = 31u << 20;

const bool shapes_registered = [] {
  for (const auto& shape : site::test::page_shapes()) {
    for (const int at_once : {1, 8}) {
      benchmark::RegisterBenchmark(("BM_AnalyzeSite/" + std::string(shape.name) + "/" + std::to_string(at_once)).c_str(),
                                   [shape, at_once](benchmark::State& state) {
                                     analyze_through_command(state, shape.page(shape_bytes), at_once);
                                   })
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
