#pragma once
// One page served from a local server, sent piece by piece from the caller's
// one copy, so that the server holds nothing of the page's size for a
// request: what the heap holds is the reader's. The memory tests and the site
// benchmark serve their pages so.
#include <algorithm>
#include <cstddef>
#include <string>

#include "support/local_server.h"

namespace welm::site::test {

class PageServer {
 public:
  // `body` must outlive the server.
  explicit PageServer(const std::string& body, size_t piece_bytes = 64 << 10) {
    server_.routes().set_keep_alive_max_count(1);  // no idle connection holds the server at its end
    server_.routes().Get("/", [&body, piece_bytes](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body.size(), "text/html; charset=utf-8",
                               [&body, piece_bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(body.data() + offset, std::min(length, piece_bytes));
                               });
    });
    server_.start();
  }
  std::string url() const { return server_.url("/"); }

 private:
  welm::test::LocalServer server_;
};

}  // namespace welm::site::test
