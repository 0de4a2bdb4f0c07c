// The heap an analysis holds for pages of one size whatever they hold: a page
// that is one huge attribute, tag, comment, style element or run of colours
// costs at most half again what a page of text costs.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "site/heap_peak.h"
#include "site/page_server.h"
#include "site/page_shapes.h"
#include "site/site_analysis_command.h"
#include "site/style_sheets.h"

namespace welm::site {
namespace {

// Read as the command reads it: fetched, then analysed, on this thread.
size_t heap_of_analysis(const std::string& body) {
  static const auto client = HttpClient::build(site_client_settings()).value();
  test::PageServer server(body);
  analyze_site(*client, server.url());  // the patterns compiled and their caches warm
  return test::heap_peak_of([&] {
    const SiteAnalysis analysis = analyze_site(*client, server.url());
    EXPECT_EQ(analysis.error, "");
  });
}

// Once one img tag's source of 31 MiB raised the heap by 364 MiB, four times
// what a page of text of that size did: its value was copied, lower-cased
// with its alt text and class, resolved and resolved once more. Each shape
// is measured against the text page of the same size. A sheet is fetched at
// an address of megabytes up to the longest that the HTTP client sends,
// which then holds copies of its own: the sheet's shape is measured with an
// address longer than that, which is not fetched.
TEST(PageMemory, NoShapeHoldsMoreThanHalfAgainATextPage) {
  constexpr size_t page_bytes = 2560u << 10;
  const size_t longer_than_sent = longest_sent_address + (1u << 20);
  const auto shapes = test::page_shapes();
  const size_t text = heap_of_analysis(shapes.front().page(page_bytes));
  EXPECT_GT(text, 2 * page_bytes) << "the page and its text at least";
  for (const auto& shape : shapes) {
    if (std::string_view(shape.name) == "stylesheet_href") {
      const size_t long_text = heap_of_analysis(shapes.front().page(longer_than_sent));
      const size_t held = heap_of_analysis(shape.page(longer_than_sent));
      EXPECT_LE(held, long_text * 3 / 2) << shape.name << ": " << held << " bytes against " << long_text;
      continue;
    }
    const size_t held = heap_of_analysis(shape.page(page_bytes));
    EXPECT_LE(held, text * 3 / 2) << shape.name << ": " << held << " bytes against " << text << " for text";
  }
}

}  // namespace
}  // namespace welm::site
