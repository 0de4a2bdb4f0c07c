/*
 * Runs the HTTP client against a local server whose routes produce each case under test: redirect
 * chains, raw Location values, redirects with an odd coding or status, a POST redirect, a header
 * echo, a gzip body, a silent route and a large 404. Each test builds a client from the site or
 * api settings, fetches, and checks the result, final_url, body or TransportError kind. The
 * fixture's Gate holds the silent route until teardown, and seen_ gathers the request headers
 * under mutex_. A second server, WitnessServer, records any visit and its Authorization header, to
 * prove where redirects go.
 */
#include "lib/http_client.h"

#include <gtest/gtest.h>

#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>

#include "support/compression.h"
#include "support/hostless_redirects.h"
#include "support/local_server.h"

namespace welm {
namespace {

using test::LocalServer;

// The settings used here are taken to build, so the result is unwrapped directly.
std::shared_ptr<const HttpClient> client_with(HttpClientSettings settings) { return *HttpClient::build(settings); }

using test::gzip;

// A gate the silent route waits on, opened when the test ends.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened_cv;
  bool opened = false;
  void wait() {
    std::unique_lock lock(mutex);
    // The predicate makes the wait return at once if the gate was opened before, and it also
    // covers spurious wakeups.
    opened_cv.wait(lock, [this] { return opened; });
  }
  void open() {
    std::lock_guard lock(mutex);
    // opened is set under the lock before notify_all, so every blocked handler sees it on waking.
    opened = true;
    opened_cv.notify_all();
  }
};

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() {
    auto& r = server_.routes();
    // /hop/N redirects N more times, then answers "end".
    r.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // For example, /hop/2 redirects to /hop/1, then to /hop/0, which answers "end": exactly N
      // redirects before the final answer.
      const int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content("end", "text/plain");
      } else {
        res.set_redirect("/hop/" + std::to_string(left - 1));
      }
    });
    r.Get("/headers", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      for (const auto& [name, value] : req.headers) {
        if (name.rfind("REMOTE_", 0) == 0 || name.rfind("LOCAL_", 0) == 0) continue;  // the server's own notes
        std::string lower = name;  // header names are case-insensitive
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Names are lowercased before they are stored, so the expected map in
        // SendsExactlyItsOwnHeaders uses lowercase names.
        seen_.emplace_back(lower, value);
      }
      res.set_content("ok", "application/octet-stream");
    });
    r.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(gzip("Grüße aus der Backstube"), "application/octet-stream");
    });
    r.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
      // Blocks until teardown opens the gate. Only the client's own timeout can end the request
      // first.
      gate_.wait();
      res.set_content("late", "text/plain");
    });
    r.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      // The large body lets HeadComesFirst… show that a stopped exchange never reads it.
      res.set_content(std::string(100000, 'x'), "text/plain");
    });
    r.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    // /to?where=X redirects to X, bytes as they are.
    r.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 302;
      // get_param_value returns the decoded query value, so the Location header carries raw bytes,
      // including ones that are not valid UTF-8.
      res.set_header("Location", req.get_param_value("where"));
    });
    // /coded-redirect/C redirects to /hop/0 with a body that claims coding C and is not in it.
    r.Get(R"(/coded-redirect/([\w-]+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/hop/0");
      // The body is plain text despite the claimed coding, so decoding it would fail.
      res.set_header("Content-Encoding", req.matches[1].str());
      res.set_content("not in that coding", "text/plain");
    });
    // /status/N answers N with a Location to /hop/0 and a body of its own.
    r.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // Each status gets the same Location and body, so only the status decides whether the
      // redirect is followed.
      res.status = std::stoi(req.matches[1]);
      res.set_header("Location", "/hop/0");
      res.set_content("own body", "text/plain");
    });
    test::route_hostless_redirects(r);
    // POST /post/N answers N with a Location to /method, which tells how it was asked.
    r.Post(R"(/post/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The POST's body is not echoed here; /method shows whether the redirect kept the method and
      // the body.
      res.status = std::stoi(req.matches[1]);
      res.set_header("Location", "/method");
    });
    for (const char* method : {"GET", "POST"}) {
      auto answer = [method](const httplib::Request& req, httplib::Response& res) {
        // The answer is the method plus the body it received, e.g. "GET " for a POST turned into a
        // bodiless GET.
        res.set_content(std::string(method) + " " + req.body, "text/plain");
      };
      if (std::string(method) == "GET") r.Get("/method", answer);
      else r.Post("/method", answer);
    }
    server_.start();
  }
  // The destructor's body runs before any member is destroyed, so the gate opens while server_
  // still exists. server_ is declared last and is therefore destroyed first, so a handler still
  // blocked in /silent is released before the server stops.
  ~HttpClientTest() override { gate_.open(); }

  Gate gate_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> seen_;
  // server_ follows gate_ and seen_ because its handlers use both, so it must be destroyed before
  // them.
  LocalServer server_;
};

TEST_F(HttpClientTest, RedirectLimitsOfBothClients) {
  struct Case {
    const char* label;
    HttpClientSettings settings;
    int hops;
    bool ok;
  };
  // The limits are checked on each side: the site client follows 6 redirects but not 7, and the
  // api client follows 10 but not 11.
  const Case cases[] = {
      {"site client, 6 redirects", site_client_settings(), 6, true},
      {"site client, 7 redirects", site_client_settings(), 7, false},
      {"api client, 10 redirects", api_client_settings(), 10, true},
      {"api client, 11 redirects", api_client_settings(), 11, false},
  };
  for (const auto& c : cases) {
    // /hop/N makes exactly N redirects, so `hops` is the number of redirects followed.
    const auto answer = client_with(c.settings)->fetch({"GET", server_.url("/hop/" + std::to_string(c.hops)), {}, {}});
    ASSERT_EQ(answer.ok(), c.ok) << c.label;
    if (c.ok) {
      EXPECT_EQ(answer->head.status, 200) << c.label;
      EXPECT_EQ(answer->head.final_url, server_.url("/hop/0")) << c.label;
      EXPECT_EQ(answer->body, "end") << c.label;
    } else {
      // Going over the limit is a failed fetch with kind redirects, not the last redirect
      // response.
      EXPECT_EQ(answer.error().kind, TransportError::Kind::redirects) << c.label;
    }
  }
}

// Only 301, 302, 303, 307 and 308 are followed; any other status makes the
// response itself the final one.
TEST_F(HttpClientTest, RedirectStatusesThatAreFollowed) {
  struct Case {
    std::string path;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"/status/301", 200, "end"},      {"/status/302", 200, "end"},      {"/status/303", 200, "end"},
      {"/status/307", 200, "end"},      {"/status/308", 200, "end"},      {"/status/300", 300, "own body"},
      {"/status/305", 305, "own body"}, {"/status/306", 306, "own body"},
      {"/status/399", 399, "own body"},
  };
  const auto client = client_with(site_client_settings());
  for (const auto& c : cases) {
    const auto answer = client->fetch({"GET", server_.url(c.path), {}, {}});
    ASSERT_TRUE(answer) << c.path << ": " << answer.error().chain();
    EXPECT_EQ(answer->head.status, c.status) << c.path;
    EXPECT_EQ(answer->body, c.body) << c.path;
    // A followed redirect ends at /hop/0; any other status leaves final_url at the requested path.
    EXPECT_EQ(answer->head.final_url, server_.url(c.status == 200 ? "/hop/0" : c.path)) << c.path;
  }
}

// A Location that cannot be parsed against the address it came from is a
// failed fetch, not a final response; one that can is followed, whatever
// scheme it spells out.
TEST_F(HttpClientTest, RedirectToALocationWithoutAHostFails) {
  const auto client = client_with(site_client_settings());
  for (size_t n = 0; n < test::hostless_locations.size(); ++n) {
    // Every hostless Location must fail with kind redirects, even though the server answered.
    const auto answer = client->fetch({"GET", server_.url(test::hostless_path(n)), {}, {}});
    ASSERT_FALSE(answer) << test::hostless_locations[n] << ": " << answer->head.status;
    EXPECT_EQ(answer.error().kind, TransportError::Kind::redirects) << test::hostless_locations[n];
  }
  const std::string port = std::to_string(server_.port());
  // Each of these resolves against the request's own address to /hop/0 on this server. That
  // includes "http:/hop/0", which names the scheme but gives no host.
  for (const std::string& location : {std::string("http:/hop/0"), "//127.0.0.1:" + port + "/hop/0",
                                      "http://127.0.0.1:" + port + "/hop/0", std::string("/hop/0")}) {
    const auto answer = client->fetch({"GET", server_.url("/to?where=" + location), {}, {}});
    ASSERT_TRUE(answer) << location << ": " << answer.error().chain();
    EXPECT_EQ(answer->head.final_url, server_.url("/hop/0")) << location;
    EXPECT_EQ(answer->body, "end") << location;
  }
}

// Browsers never look at a redirect's own body, so one they could not decode
// does not stop them from following it.
TEST_F(HttpClientTest, ARedirectsBodyIsNotDecoded) {
  const auto client = client_with(site_client_settings());
  for (const char* coding : {"gzip", "deflate", "br"}) {
    const auto answer = client->fetch({"GET", server_.url(std::string("/coded-redirect/") + coding), {}, {}});
    ASSERT_TRUE(answer) << coding << ": " << answer.error().chain();
    EXPECT_FALSE(answer->body_error) << coding;
    EXPECT_EQ(answer->head.status, 200) << coding;
    EXPECT_EQ(answer->body, "end") << coding;
  }
}

// A Location is read as UTF-8; bytes that are not UTF-8 are sent percent-encoded as they stand.
TEST_F(HttpClientTest, LocationBytesAreEncodedAsBrowsersDo) {
  const struct {
    std::string location;  // percent-encoded for the query of /to
    std::string requested;
  } cases[] = {
      {"/f%FCnal", "/f%FCnal"},
      {"/f%C3%BCnal", "/f%C3%BCnal"},
      {"/f%FC%C3%BCnal", "/f%FC%C3%BCnal"},
      {"/cut%E4%BC/x", "/cut%E4%BC/x"},
      {"/q%3Fwort%3Dm%F6ller", "/q?wort=m%F6ller"},
      {"/f%C0%AFnal", "/f%C0%AFnal"},
      {"/f%ED%A0%80nal", "/f%ED%A0%80nal"},
  };
  const auto client = client_with(site_client_settings());
  for (const auto& c : cases) {
    const auto answer = client->fetch({"GET", server_.url("/to?where=" + c.location), {}, {}});
    ASSERT_TRUE(answer) << c.location << ": " << answer.error().chain();
    EXPECT_EQ(answer->head.final_url, server_.url(c.requested)) << c.location;
  }
}

TEST_F(HttpClientTest, RedirectsOfAPost) {
  struct Case {
    int status;
    std::string answer;
  };
  // 301, 302 and 303 turn the POST into a GET and drop its body. 307 and 308 repeat the POST with
  // "data=1".
  const Case cases[] = {
      {301, "GET "}, {302, "GET "}, {303, "GET "}, {307, "POST data=1"}, {308, "POST data=1"},
  };
  const auto client = client_with(api_client_settings());
  for (const auto& c : cases) {
    const auto answer = client->fetch(
        {"POST", server_.url("/post/" + std::to_string(c.status)), {{"content-type", "application/x-www-form-urlencoded"}}, "data=1"});
    ASSERT_TRUE(answer) << c.status;
    EXPECT_EQ(answer->body, c.answer) << c.status;
  }
}

TEST_F(HttpClientTest, SendsExactlyItsOwnHeaders) {
  ASSERT_TRUE(client_with(site_client_settings())->fetch({"GET", server_.url("/headers"), {}, {}}));
  std::lock_guard lock(mutex_);
  std::multimap<std::string, std::string> headers(seen_.begin(), seen_.end());
  // The whole header set is compared, so any header added or removed by the client fails this
  // line.
  EXPECT_EQ(headers, (std::multimap<std::string, std::string>{
                         {"accept", "*/*"},
                         {"accept-encoding", "gzip"},
                         {"host", "127.0.0.1:" + std::to_string(server_.port())},
                         {"user-agent", site_client_settings().user_agent},
                     }));
  // The api client's user agent is built from the WELM_WEB_HOST build macro.
  EXPECT_EQ(api_client_settings().user_agent, std::string("Welm (lokales Werkzeug; ") + WELM_WEB_HOST + ")");
}

TEST_F(HttpClientTest, GzipAnswersAreDecoded) {
  const auto answer = client_with(site_client_settings())->fetch({"GET", server_.url("/gzip"), {}, {}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "Grüße aus der Backstube");
}

TEST_F(HttpClientTest, ASilentServerTimesOut) {
  auto settings = site_client_settings();
  settings.total_timeout = std::chrono::milliseconds(300);  // the real 12 s would only slow the test
  const auto answer = client_with(settings)->fetch({"GET", server_.url("/silent"), {}, {}});
  ASSERT_FALSE(answer);
  // A silent server gives a timeout error, not a result with a body error.
  EXPECT_TRUE(answer.error().is_timeout());
}

TEST_F(HttpClientTest, HeadComesFirstAndTheBodyIsNotReadWhenStopped) {
  int heads = 0, chunks = 0;
  const auto exchange = client_with(site_client_settings())->send(
      {"GET", server_.url("/missing"), {}, {}},
      [&](const ResponseHead& head) {
        ++heads;
        EXPECT_EQ(head.status, 404);
        // Returning stop after the head means the body callback must never run for the 100000-byte
        // 404 body.
        return Flow::stop;
      },
      [&](std::string_view) {
        ++chunks;
        return Flow::next;
      });
  ASSERT_TRUE(exchange);
  // Stopping on purpose does not count as a body error.
  EXPECT_FALSE(exchange->body_error);
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(chunks, 0);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreFetched) {
  const auto client = client_with(site_client_settings());
  // A file: address is refused with kind scheme, both when asked for directly and when reached by
  // redirect.
  const auto direct = client->fetch({"GET", "file:///etc/hostname", {}, {}});
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error().kind, TransportError::Kind::scheme);
  const auto redirected = client->fetch({"GET", server_.url("/to-file"), {}, {}});
  ASSERT_FALSE(redirected);
  EXPECT_EQ(redirected.error().kind, TransportError::Kind::scheme);
}

// A second server notes whether anyone came, and with which credentials.
class WitnessServer {
 public:
  WitnessServer() {
    // ".*" catches every path, so any request that reaches this server is recorded.
    server_.routes().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // A visit without an Authorization header is recorded as "-".
      visits_.push_back(req.has_header("Authorization") ? req.get_header_value("Authorization") : "-");
      res.set_content("elsewhere", "text/plain");
    });
    server_.start();
  }
  std::vector<std::string> visits() const {
    std::lock_guard lock(mutex_);
    return visits_;
  }
  std::string host_and_port() const { return "127.0.0.1:" + std::to_string(server_.port()); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> visits_;  // the Authorization header of each, or "-"
  LocalServer server_;
};

// Keeps letters, digits, '/', '.' and '-' and percent-encodes every other byte in uppercase hex,
// e.g. ':' (0x3A) gives c>>4 = 3 and c&0xF = 10, so "%3A". '@' becomes "%40" the same way, so the
// whole Location arrives as the single `where` value.
std::string query_encoded(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%' + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 0xF];
    }
  }
  return out;
}

// A redirect is followed to http and https alone, never by guessing a scheme
// for what has another one, and never with the target's user name or password.
TEST_F(HttpClientTest, RedirectTargetsOfOtherSchemesAndWithCredentials) {
  WitnessServer elsewhere;
  const std::string there = elsewhere.host_and_port();
  const struct {
    std::string location;
    bool followed;
  } cases[] = {
      {"mailto:info@" + there, false},
      {"mailto:info@" + there + "/kontakt", false},
      {"news:group@" + there, false},
      {"tel:info@" + there, false},
      {"javascript:info@" + there, false},
      {"ftp://" + there + "/", false},
      {"ws://" + there + "/", false},
      {"http://user:secret@" + there + "/", true},
      {"HTTP://info@" + there + "/", true},
      {"//user:@" + there + "/", true},
  };
  for (const auto& settings : {site_client_settings(), api_client_settings()}) {
    const auto client = client_with(settings);
    for (const auto& c : cases) {
      // The witness lives across both clients' loops, so each case compares with its own count
      // from before it.
      const size_t visits_before = elsewhere.visits().size();
      const auto answer = client->fetch({"GET", server_.url("/to?where=" + query_encoded(c.location)), {}, {}});
      const auto visits = elsewhere.visits();
      if (c.followed) {
        ASSERT_TRUE(answer) << c.location << ": " << answer.error().chain();
        EXPECT_EQ(answer->body, "elsewhere") << c.location;
        // final_url carries no user name or password, only the scheme, host and port.
        EXPECT_EQ(answer->head.final_url, "http://" + there + "/") << c.location;
        ASSERT_EQ(visits.size(), visits_before + 1) << c.location;
        // A followed target with user info in its URL is still asked without an Authorization
        // header.
        EXPECT_EQ(visits.back(), "-") << c.location << ": credentials sent";
      } else {
        ASSERT_FALSE(answer) << c.location << " reached " << answer->head.final_url;
        EXPECT_EQ(answer.error().kind, TransportError::Kind::scheme) << c.location;
        // A refused scheme is stopped before any connection, so the witness count is unchanged.
        EXPECT_EQ(visits.size(), visits_before) << c.location << ": the other server was asked";
      }
    }
  }
}

TEST_F(HttpClientTest, FailureTextsNeverNameTheHost) {
  // ".invalid" never resolves, so no real network is asked.
  const auto answer = client_with(site_client_settings())->fetch({"GET", "http://ssl-shop.invalid/", {}, {}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, TransportError::Kind::resolve);
  // The failure chain is searched for the host's name, which must not appear anywhere in it.
  EXPECT_EQ(answer.error().chain().find("ssl-shop"), std::string::npos) << answer.error().chain();
}

}  // namespace
}  // namespace welm
