#pragma once
// One HTTP client with fixed settings, shared by many tasks at once.
// Idle connections are kept and reused; names and TLS sessions are shared
// across all requests of a client.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace welm {

struct HttpClientSettings {
  std::string user_agent;
  std::chrono::milliseconds total_timeout{0};    // connect, send, head and body
  std::chrono::milliseconds connect_timeout{0};  // 0: none of its own
  long max_redirects = 10;
};

// A failed transfer. Its texts never contain the request's URL, so that
// keyword tests on them cannot be fooled by a host name.
struct TransportError {
  enum class Kind { timeout, resolve, connect, tls, redirects, scheme, body, other };
  Kind kind = Kind::other;
  std::string message;              // the error's own message
  std::vector<std::string> causes;  // underlying causes, outermost first

  bool is_timeout() const { return kind == Kind::timeout; }
  // The message and every cause, each after one space.
  std::string chain() const;
};

struct ResponseHead {
  int status = 0;
  std::string final_url;  // after redirects
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased

  // First header of that (lower-case) name, if any.
  std::optional<std::string> header(std::string_view name) const;
  // The size the server announces for the bytes the body will give; none
  // when it compresses them (then the header counts the compressed bytes).
  std::optional<std::uint64_t> announced_length() const;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // added to the client's own
  std::string body;
};

enum class Flow { next, stop };

// What came back once a head had arrived: the head, and the error that cut
// the body short, if any. A body stopped by a handler is not an error.
struct Exchange {
  ResponseHead head;
  std::optional<TransportError> body_error;
};

struct Response {
  ResponseHead head;
  std::string body;
  std::optional<TransportError> body_error;
  bool truncated = false;  // stopped at the size limit
};

// The HTTP library's one-time set-up; `HttpClient::build` does it when it has not
// happened yet. Safe to call from any thread, any number of times.
void prepare_http_clients();

class HttpClient {
 public:
  using HeadHandler = std::function<Flow(const ResponseHead&)>;
  using ChunkHandler = std::function<Flow(std::string_view)>;

  static Result<std::shared_ptr<const HttpClient>, std::string> build(HttpClientSettings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request. `on_head` runs once the final response head is in
  // (stop there and the body is not read); `on_chunk` then gets the decoded
  // body piece by piece. Fails only when no head arrived. Only http and https
  // addresses are fetched, the first and every redirect target alike (read by
  // the URL parser of lib/url.h); a redirect whose Location that parser
  // cannot read fails the fetch. A redirect target's user info is not sent.
  Result<Exchange, TransportError> send(const HttpRequest& request, const HeadHandler& on_head,
                                        const ChunkHandler& on_chunk) const;

  // The whole body, read up to `max_body` bytes (the chunk that crosses the
  // limit is kept whole, then reading stops and `truncated` is set).
  Result<Response, TransportError> fetch(const HttpRequest& request,
                                         size_t max_body = static_cast<size_t>(-1)) const;

  const HttpClientSettings& settings() const { return settings_; }

 private:
  explicit HttpClient(HttpClientSettings settings);
  struct Pool;
  HttpClientSettings settings_;
  std::unique_ptr<Pool> pool_;
};

// The two clients of the program, with the settings they are specified with.
HttpClientSettings api_client_settings();
HttpClientSettings site_client_settings();

}  // namespace welm
