#include "lib/http_client.h"

#include <curl/curl.h>

#include <array>
#include <charconv>
#include <chrono>
#include <mutex>
#include <vector>

#include "lib/ascii_text.h"
#include "lib/unicode_text.h"
#include "lib/url.h"

namespace welm {

namespace {

std::string trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return std::string(text);
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// The host as the client's own URL parser reads it, or "".
std::string host_of(const char* url) {
  if (!url) return std::string();
  const auto parsed = parse_url(url);
  return parsed ? parsed->host_name() : std::string();
}

TransportError::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return TransportError::Kind::timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return TransportError::Kind::resolve;
    case CURLE_COULDNT_CONNECT: return TransportError::Kind::connect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return TransportError::Kind::tls;
    case CURLE_TOO_MANY_REDIRECTS: return TransportError::Kind::redirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return TransportError::Kind::scheme;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING: return TransportError::Kind::body;
    default: return TransportError::Kind::other;
  }
}

const char* summary_of(TransportError::Kind kind) {
  switch (kind) {
    case TransportError::Kind::timeout: return "operation timed out";
    case TransportError::Kind::resolve: return "error trying to connect: dns error";
    case TransportError::Kind::connect: return "error trying to connect";
    case TransportError::Kind::tls: return "error trying to connect: tls handshake failed";
    case TransportError::Kind::redirects: return "error following redirect: too many redirects";
    case TransportError::Kind::scheme: return "builder error: URL scheme is not allowed";
    case TransportError::Kind::body: return "error decoding response body";
    default: return "error sending request";
  }
}

// Only gzip is offered. curl would decode any other coding it knows (deflate,
// brotli, zstd) all the same; such a body counts as undecodable.
bool is_offered_coding(const ResponseHead& head) {
  for (const auto& [name, value] : head.headers) {
    if (name != "content-encoding") continue;
    std::string_view list = value;
    while (!list.empty()) {
      const size_t comma = list.find(',');
      const std::string coding = to_lower_ascii(trim(list.substr(0, comma)));
      if (!coding.empty() && coding != "identity" && coding != "gzip" && coding != "x-gzip") return false;
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
  }
  return true;
}

// A Location value as text for the URL parser. Its bytes are taken as UTF-8;
// a byte that is not part of a well-formed sequence is percent-encoded as it
// stands, as browsers do, instead of becoming U+FFFD.
std::string location_text(std::string_view bytes) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || is_valid_utf8(bytes.substr(at, length))) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      text += '%';
      text += hex[lead >> 4];
      text += hex[lead & 0xF];
      ++at;
    }
  }
  return text;
}

// Where a response sends the request on: only 301, 302, 303, 307 and 308
// with a Location do. Any other response is the final one.
std::optional<std::string> redirect_location(long status, const ResponseHead& head) {
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
  const auto location = head.header("location");
  if (!location || location->empty()) return std::nullopt;
  return location;
}

// A Location read as a URL against the address it came from; nothing when it
// cannot be read (no host where one is needed, say). The target may have any
// scheme; the caller refuses all but http and https.
std::optional<Url> redirect_target(CURL* easy, const std::string& location) {
  char* current = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
  const auto base = parse_url(current ? current : "");
  return parse_url(location_text(location), base ? &*base : nullptr);
}

// The text handed to curl for an address: only http and https with a host,
// always with the scheme written out, so curl never has to guess one.
std::optional<std::string> fetchable_address(const Url& url) {
  if (!url.is_http() || url.host_name().empty()) return std::nullopt;
  return url.href();
}

// State of one transfer, seen by curl's callbacks.
struct Transfer {
  CURL* easy = nullptr;
  const HttpClient::HeadHandler* on_head = nullptr;
  const HttpClient::ChunkHandler* on_chunk = nullptr;
  ResponseHead pending;  // head being read
  std::optional<ResponseHead> head;  // the final head, once delivered
  bool stopped = false;              // a handler asked to stop
  bool unoffered_coding = false;     // the body came in a coding that was not asked for
  bool unreadable_location = false;  // a redirect to a Location that is no URL
  std::optional<Url> redirect_to;    // where the current response sends us

  // Hands the final head over; false when the handler wants no body.
  bool deliver_head() {
    char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    pending.status = static_cast<int>(status);
    pending.final_url = url ? url : "";
    head = pending;
    if (*on_head && (*on_head)(*head) == Flow::stop) {
      stopped = true;
      return false;
    }
    return true;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    const size_t length = size * count;
    const std::string_view line(data, length);
    if (self->head) return length;  // trailers
    if (line.rfind("HTTP/", 0) == 0) {
      self->pending = ResponseHead{};
      return length;
    }
    const std::string text = trim(line);
    if (!text.empty()) {
      const auto colon = text.find(':');
      if (colon != std::string::npos) {
        self->pending.headers.emplace_back(to_lower_ascii(text.substr(0, colon)), trim(std::string_view(text).substr(colon + 1)));
      }
      return length;
    }
    // The blank line ends a head: skip interim and followed-redirect heads.
    long status = 0;
    curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return length;
    const auto location = redirect_location(status, self->pending);
    if (!location) return self->deliver_head() ? length : 0;
    // A redirect that leads nowhere fails the fetch, as the Fetch Standard
    // has it: it is no answer to hand on.
    self->redirect_to = redirect_target(self->easy, *location);
    self->unreadable_location = !self->redirect_to;
    return self->redirect_to ? length : 0;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self_ptr) {
    auto* self = static_cast<Transfer*>(self_ptr);
    const size_t length = size * count;
    if (self->redirect_to) return length;  // the body of a redirect is not read by anyone
    if (!self->head && !self->deliver_head()) return 0;
    if (!is_offered_coding(*self->head)) {
      self->unoffered_coding = true;
      return 0;
    }
    if (*self->on_chunk && (*self->on_chunk)(std::string_view(data, length)) == Flow::stop) {
      self->stopped = true;
      return 0;
    }
    return length;
  }
};

// Runs the transfer and then each redirect of it, one request after another
// on the same handle, at most `max_redirects` of them, all within the one
// total time-out. Like browsers, a 303 turns the request into a GET, and so
// do 301 and 302 for a POST; 307 and 308 repeat it as it was. A redirect's
// own body is read by no one, so a failure while it arrives (a broken
// coding, a cut connection) does not stop the redirect from being followed.
// A target that is not http or https ends the transfer; the user name and
// password of a target are never sent.
CURLcode perform_following_redirects(CURL* easy, Transfer& transfer, long max_redirects,
                                     std::chrono::milliseconds total_timeout) {
  const auto deadline = std::chrono::steady_clock::now() + total_timeout;
  for (long redirects = 0;; ++redirects) {
    transfer.redirect_to.reset();
    const CURLcode code = curl_easy_perform(easy);
    if (transfer.head || !transfer.redirect_to) return code;
    if (redirects == max_redirects) return CURLE_TOO_MANY_REDIRECTS;
    Url target = std::move(*transfer.redirect_to);
    target.username.clear();
    target.password.clear();
    const auto address = fetchable_address(target);
    if (!address) return CURLE_UNSUPPORTED_PROTOCOL;
    if (total_timeout.count() > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return CURLE_OPERATION_TIMEDOUT;
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* method = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_METHOD, &method);
    const std::string sent = method ? method : "GET";
    if ((status == 303 && sent != "GET" && sent != "HEAD") || ((status == 301 || status == 302) && sent == "POST")) {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_URL, address->c_str());
  }
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

void prepare_http_clients() { init_curl_once(); }

std::string TransportError::chain() const {
  std::string text = message;
  for (const auto& cause : causes) text += " " + cause;
  return text;
}

std::optional<std::string> ResponseHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ResponseHead::announced_length() const {
  const auto encoding = header("content-encoding");
  if (encoding && to_lower_ascii(*encoding) != "identity") return std::nullopt;
  const auto length = header("content-length");
  if (!length) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), value);
  if (error != std::errc() || end != length->data() + length->size()) return std::nullopt;
  return value;
}

// The transfer handles of one client. curl keeps open connections with the
// handle that made them, and a handle serves one transfer at a time, so a
// connection is never touched by two threads at once while idle ones are
// still reused; only resolved names and TLS sessions are shared between
// handles, which curl supports across threads with the lock callbacks.
struct HttpClient::Pool {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::mutex idle_mutex;
  std::vector<CURL*> idle;  // the most recently used last

  Pool() {
    share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Pool::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Pool::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~Pool() {
    for (CURL* easy : idle) curl_easy_cleanup(easy);
    curl_share_cleanup(share);
  }

  // An idle handle (with the connections it keeps open), else a new one.
  CURL* lend() {
    {
      std::lock_guard guard(idle_mutex);
      if (!idle.empty()) {
        CURL* easy = idle.back();
        idle.pop_back();
        return easy;
      }
    }
    return curl_easy_init();
  }

  // Settings are cleared; open connections stay with the handle.
  void give_back(CURL* easy) {
    curl_easy_reset(easy);
    std::lock_guard guard(idle_mutex);
    idle.push_back(easy);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Pool*>(self)->locks[static_cast<size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Pool*>(self)->locks[static_cast<size_t>(data)].unlock();
  }
};

HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)), pool_(std::make_unique<Pool>()) {}
HttpClient::~HttpClient() = default;

Result<std::shared_ptr<const HttpClient>, std::string> HttpClient::build(HttpClientSettings settings) {
  init_curl_once();
  std::shared_ptr<const HttpClient> client(new HttpClient(std::move(settings)));
  if (!client->pool_->share) return fail(std::string("connection pool could not be created"));
  return client;
}

Result<Exchange, TransportError> HttpClient::send(const HttpRequest& request, const HeadHandler& on_head,
                                                  const ChunkHandler& on_chunk) const {
  const auto parsed = parse_url(request.url);
  const auto address = parsed ? fetchable_address(*parsed) : std::nullopt;
  if (!address) {
    return fail(TransportError{TransportError::Kind::scheme, summary_of(TransportError::Kind::scheme),
                               {"only http and https addresses with a host are fetched"}});
  }
  CURL* easy = pool_->lend();
  if (!easy) return fail(TransportError{TransportError::Kind::other, "error sending request", {"out of memory"}});
  Transfer transfer;
  transfer.easy = easy;
  transfer.on_head = &on_head;
  transfer.on_chunk = &on_chunk;
  std::array<char, CURL_ERROR_SIZE> detail{};

  curl_slist* headers = nullptr;
  bool has_accept = false;
  for (const auto& [name, value] : request.headers) {
    if (to_lower_ascii(name) == "accept") has_accept = true;
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  if (!has_accept) headers = curl_slist_append(headers, "accept: */*");

  curl_easy_setopt(easy, CURLOPT_SHARE, pool_->share);
  curl_easy_setopt(easy, CURLOPT_URL, address->c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_timeout.count()));
  if (settings_.connect_timeout.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
  }
  curl_easy_setopt(easy, CURLOPT_USERAGENT, settings_.user_agent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, 15L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, 15L);
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 90L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail.data());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  if (request.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode code = perform_following_redirects(easy, transfer, settings_.max_redirects, settings_.total_timeout);
  if (code == CURLE_OK && !transfer.head) transfer.deliver_head();

  std::optional<TransportError> error;
  if (transfer.unoffered_coding) {
    error = TransportError{TransportError::Kind::body, summary_of(TransportError::Kind::body),
                           {"content encoding that was not asked for"}};
  } else if (transfer.unreadable_location) {
    error = TransportError{TransportError::Kind::redirects, "error following redirect: invalid location",
                           {"the Location cannot be read as a URL"}};
  } else if (code != CURLE_OK && !transfer.stopped) {
    TransportError failure;
    failure.kind = kind_of(code);
    failure.message = summary_of(failure.kind);
    failure.causes.emplace_back(curl_easy_strerror(code));
    // curl's own detail may name the host or the URL: leave them out.
    std::string text = detail.data();
    char* last_url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &last_url);
    for (const std::string& name : {std::string(last_url ? last_url : ""), request.url, *address,
                                    host_of(last_url), host_of(request.url.c_str())}) {
      replace_all(text, name, "");
    }
    text = trim(text);
    if (!text.empty() && text != failure.causes.back()) failure.causes.push_back(text);
    error = std::move(failure);
  }
  pool_->give_back(easy);
  curl_slist_free_all(headers);

  if (!transfer.head) return fail(std::move(*error));
  return Exchange{std::move(*transfer.head), std::move(error)};
}

Result<Response, TransportError> HttpClient::fetch(const HttpRequest& request, size_t max_body) const {
  std::string body;
  bool truncated = false;
  auto exchange = send(
      request, [](const ResponseHead&) { return Flow::next; },
      [&](std::string_view chunk) {
        body.append(chunk);
        if (body.size() > max_body) {
          truncated = true;
          return Flow::stop;
        }
        return Flow::next;
      });
  if (!exchange) return fail(exchange.error());
  return Response{std::move(exchange->head), std::move(body), std::move(exchange->body_error), truncated};
}

HttpClientSettings api_client_settings() {
  return {std::string("Welm (lokales Werkzeug; ") + WELM_WEB_HOST + ")", std::chrono::seconds(90),
          std::chrono::milliseconds(0), 10};
}

HttpClientSettings site_client_settings() {
  return {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 "
          "Safari/537.36",
          std::chrono::seconds(12), std::chrono::seconds(8), 6};
}

}  // namespace welm
