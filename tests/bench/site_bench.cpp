// The whole reading of one page, without the network: decoding, the page
// stages, the style text and the colour and font ranking. The time column is
// the time per page (ms); peak_heap_MB the most heap in use while reading.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "site/charset_decoding.h"
#include "site/color_font_ranking.h"
#include "site/page_reading.h"
#include "site/style_sheets.h"

namespace {

std::atomic<size_t> in_use{0};
std::atomic<size_t> peak{0};

void note_allocation(void* block) {
  if (!block) return;
  const size_t now = in_use += malloc_usable_size(block);
  size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace

// Counting replacements of the global allocation functions; they pair malloc
// with free, which GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  note_allocation(block);
  return block;
}
void operator delete(void* block) noexcept {
  if (block) in_use -= malloc_usable_size(block);
  std::free(block);
}
void operator delete(void* block, size_t) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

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

void read_whole_page(const std::string& body, const Url& page) {
  const std::string markup = site::decode_body(body, "text/html; charset=utf-8");
  site::SiteAnalysis record = site::extract_page(markup, page);
  const std::string style_text = site::first_style_text(markup);
  benchmark::DoNotOptimize(site::collect_design(style_text));
  benchmark::DoNotOptimize(site::stylesheet_links(markup, page));
  record.fonts = site::collect_fonts(style_text);
  benchmark::DoNotOptimize(record);
}

void run(benchmark::State& state, const std::string& body) {
  const auto page = parse_url("https://www.example.de/");
  read_whole_page(body, *page);  // patterns compiled before timing
  const size_t base = in_use.load();
  peak = base;
  for (auto _ : state) read_whole_page(body, *page);
  state.counters["page_MB"] = static_cast<double>(body.size()) / 1e6;
  state.counters["peak_heap_MB"] = static_cast<double>(peak.load() - base) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void BM_RealisticPage(benchmark::State& state) {
  run(state, realistic_page(static_cast<size_t>(state.range(0)) * 1024));
}
void BM_PathologicalPage(benchmark::State& state) {
  run(state, pathological_page(static_cast<size_t>(state.range(0)) * 1024));
}

BENCHMARK(BM_RealisticPage)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathologicalPage)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
