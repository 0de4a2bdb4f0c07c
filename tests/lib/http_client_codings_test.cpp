/*
 * Checks which Content-Encoding values the HTTP client decodes: none, identity and the gzip
 * spellings are read. Deflate codings and a broken gzip stream are not read; they end in a body
 * error and an empty body. Each case runs against a fresh local server and through both client
 * settings.
 */
#include <gtest/gtest.h>

#include "lib/http_client.h"
#include "support/compression.h"
#include "support/local_server.h"

namespace welm {
namespace {

using test::LocalServer;

using test::compress;

// Only gzip is offered, so only gzip (and no coding) is read; a body in any
// other coding is as undecodable as a broken gzip stream.
TEST(HttpClientCodings, OnlyTheOfferedCodingIsRead) {
  const std::string text = "Grüße aus der Backstube";
  const struct {
    const char* coding;
    std::string body;
    bool readable;
  } cases[] = {
      {"", text, true},
      {"identity", text, true},
      {"gzip", compress(text, 15 + 16), true},
      {"GZIP", compress(text, 15 + 16), true},
      {"x-gzip", compress(text, 15 + 16), true},
      {"deflate", compress(text, 15), false},
      {"Deflate", compress(text, 15), false},
      {"identity, deflate", compress(text, 15), false},
      {"gzip", "no gzip at all", false},
  };
  for (const auto& c : cases) {
    LocalServer server;
    server.routes().Get("/", [&](const httplib::Request&, httplib::Response& response) {
      // An empty coding sends no Content-Encoding header at all.
      if (*c.coding) response.set_header("Content-Encoding", c.coding);
      response.set_content(c.body, "text/plain");
    });
    server.start();
    // Both settings are checked, so the api client and the site client read the same codings.
    for (const auto& settings : {api_client_settings(), site_client_settings()}) {
      const auto answer = (*HttpClient::build(settings))->fetch({"GET", server.url("/"), {}, {}});
      ASSERT_TRUE(answer) << c.coding;
      EXPECT_EQ(answer->head.status, 200) << c.coding;
      if (c.readable) {
        EXPECT_FALSE(answer->body_error) << c.coding;
        EXPECT_EQ(answer->body, text) << c.coding;
      } else {
        ASSERT_TRUE(answer->body_error) << c.coding;
        EXPECT_EQ(answer->body_error->kind, TransportError::Kind::body) << c.coding;
        // The response head is still delivered with status 200; only the body is refused, and it
        // is left empty.
        EXPECT_EQ(answer->body, "") << c.coding;
      }
    }
  }
}

}  // namespace
}  // namespace welm
