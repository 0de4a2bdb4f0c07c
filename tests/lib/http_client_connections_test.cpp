#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "lib/http_client.h"
#include "support/local_server.h"

namespace welm {
namespace {

using test::LocalServer;

// Counts the connections by the client's port.
class CountingServer {
 public:
  CountingServer() {
    server_.routes().set_keep_alive_max_count(100000);  // a connection is never closed by the server
    server_.routes().Get("/n", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        ports_.insert(request.remote_port);
      }
      response.set_content(std::string(2000, 'n'), "text/plain");
    });
    server_.start();
  }
  size_t connections() const {
    std::lock_guard lock(mutex_);
    return ports_.size();
  }
  std::string url() const { return server_.url("/n"); }

 private:
  mutable std::mutex mutex_;
  std::set<int> ports_;
  LocalServer server_;
};

TEST(HttpClientConnections, OneAfterAnotherReuseTheConnection) {
  CountingServer server;
  const auto client = *HttpClient::build(api_client_settings());
  for (int i = 0; i < 20; ++i) {
    const auto answer = client->fetch({"GET", server.url(), {}, {}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->body.size(), 2000u);
  }
  EXPECT_EQ(server.connections(), 1u);
}

// Eight tasks at once, as the audit runs them, each with many requests: every
// request is answered, and connections are reused rather than made anew.
TEST(HttpClientConnections, ManyThreadsAtOnce) {
  CountingServer server;
  const auto client = *HttpClient::build(site_client_settings());
  constexpr int threads = 8;
  constexpr int requests = 150;
  std::atomic<int> answered{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < requests; ++i) {
        const auto answer = client->fetch({"GET", server.url(), {}, {}});
        if (answer && answer->head.status == 200 && answer->body.size() == 2000 && !answer->body_error) ++answered;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(answered.load(), threads * requests);
  EXPECT_LE(server.connections(), static_cast<size_t>(threads * 5));
}

}  // namespace
}  // namespace welm
