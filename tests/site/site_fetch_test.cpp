#include "site/site_fetch.h"

#include <gtest/gtest.h>

#include <string>

#include "site/heap_peak.h"
#include "site/page_server.h"

namespace welm::site {
namespace {

// A body whose length the server announces is read into one buffer of that
// length: grown by doubling, a page of megabytes passed through buffers
// twice its size, and those it outgrew stayed with the worker's allocator.
TEST(SiteFetch, ABodyOfAnnouncedLengthTakesOneBufferOfItsSize) {
  static const auto client = HttpClient::build(site_client_settings()).value();
  constexpr size_t page_bytes = 2560u << 10;
  const std::string page = "<p>" + std::string(page_bytes - 7, 'a') + "</p>";
  test::PageServer server(page);
  const BodyLimits limits{4 * page_bytes, Oversize::unreadable, true};
  ASSERT_TRUE(fetch_site_text(*client, server.url(), limits));  // the connection open
  Result<SiteResponse, TransportError> response = fail(TransportError{});
  const size_t held = test::heap_peak_of([&] { response = fetch_site_text(*client, server.url(), limits); });
  ASSERT_TRUE(response && response->text);
  EXPECT_EQ(*response->text, page);
  EXPECT_LE(held, page_bytes + page_bytes / 8);
}

}  // namespace
}  // namespace welm::site
