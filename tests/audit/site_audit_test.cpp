/*
 * Runs audit_site end to end against local httplib servers, so that fetching, redirects,
 * time-outs, body limits and transport errors reach the same rules as the pure tests.
 * SiteAuditTest registers one route per situation before starting its server. It audits over plain
 * http, so a sound page scores 30 with the https reason. Tests needing their own server
 * (redirecting to other schemes, silent, self-signed) build it inside the test. A stalling handler
 * blocks on a Gate that the fixture's destructor opens, so shutdown does not wait forever.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>

#include "audit/site_audit.h"
#include "support/hostless_redirects.h"
#include "support/local_server.h"

namespace welm {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr int32_t this_year = 2025;
const std::string viewport_tag = R"(<meta name="viewport" content="width=device-width">)";
// Every fixture URL is plain http, so this reason appears in most expected lists.
const std::string plain_http = "Keine Verschlüsselung (kein https)";

// Records a test failure when the settings cannot build a client.
std::shared_ptr<const HttpClient> client_with(HttpClientSettings settings) {
  auto client = HttpClient::build(std::move(settings));
  EXPECT_TRUE(client.ok());
  return client.value();
}

std::shared_ptr<const HttpClient> site_client() { return client_with(site_client_settings()); }

// The real user agent and redirect limit, with time-outs short enough for a test.
std::shared_ptr<const HttpClient> impatient_site_client() {
  HttpClientSettings settings = site_client_settings();
  // 1.5 s is short enough for stalled and silent servers, and shows in reasons as "über 1 s".
  settings.total_timeout = std::chrono::milliseconds(1500);
  settings.connect_timeout = std::chrono::milliseconds(1000);
  return client_with(settings);
}

// Holds handlers until the test is over.
class Gate {
 public:
  // Wakes every waiting handler. open_ stays true, so any later wait returns at once.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wake-ups and an open that ran before wait.
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class SiteAuditTest : public ::testing::Test {
 protected:
  SiteAuditTest() {
    auto& routes = server_.routes();
    routes.Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(viewport_tag + "<p>Meisterbetrieb seit 1990</p>", "text/html");
    });
    // The body holds a parked phrase, yet the expected verdicts come from the status class alone,
    // so the body is never judged for these statuses.
    routes.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("coming soon", "text/html");  // never looked at
    });
    // /hop/n redirects n times before the page. /hop/6 is still audited while /hop/7 fails as
    // unreachable, so at most six redirects are followed.
    routes.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content(viewport_tag, "text/html");
      } else {
        res.set_redirect("/hop/" + std::to_string(left - 1));
      }
    });
    routes.Get("/parked", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<h1>Diese Seite ist im Aufbau</h1>", "text/html");
    });
    routes.Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(viewport_tag + "wird gerade \xFC" "berarbeitet", "text/html; charset=iso-8859-1");
    });
    routes.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(viewport_tag + "wird gerade überarbeitet", "text/html; charset=iso-8859-1");
    });
    routes.Get("/builder", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(viewport_tag + R"(<meta name="generator" content="Jimdo">© 2019)", "text/html");
    });
    // Promises more than it sends, then drops the connection.
    routes.Get("/partial", [](const httplib::Request&, httplib::Response& res) {
      // Declares 10,000 bytes, writes one short piece, then returns false, which ends the response
      // early. The audit still judges the part that arrived as parked.
      res.set_content_provider(10'000, "text/html", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        const std::string start = "<html><h1>Coming soon</h1>";
        sink.write(start.data(), start.size());
        return true;
      });
    });
    // Sends a beginning, then nothing until the client gives up.
    // (Not a text type, so the server sends it uncompressed, piece by piece.)
    routes.Get("/stalls", [this](const httplib::Request&, httplib::Response& res) {
      // After the first piece the provider blocks until the fixture opens the gate, so the
      // client's total time-out, not the server, ends the body.
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (offset > 0) {
          stalled_.wait();
          return false;
        }
        const std::string start = viewport_tag + "<h1>Under construction</h1>";
        sink.write(start.data(), start.size());
        return true;
      });
    });
    routes.Get(R"(/big/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // 2,000,000 bytes with the viewport tag at the given offset.
      const size_t marker_at = std::stoul(req.matches[1]);
      // The body is 2,000,000 bytes, and the offset must leave room for the tag inside it.
      std::string body(2'000'000, ' ');
      body.replace(marker_at, viewport_tag.size(), viewport_tag);
      res.set_content(body, "text/html");
    });
    // Routes are registered before start.
    server_.start();
  }
  // Runs before any member is destroyed, so stalled handlers return and the server threads can
  // finish while the server is torn down.
  ~SiteAuditTest() override { stalled_.open(); }

  SiteVerdict audit(const std::string& path, const HttpClient& client) {
    return audit_site(client, server_.url(path), this_year);
  }
  SiteVerdict audit(const std::string& path) { return audit(path, *client_); }

  // Members are destroyed in reverse order: client_, then server_, then stalled_, so the gate
  // outlives the server threads.
  Gate stalled_;  // before the server: its handler threads may still be leaving the gate
  test::LocalServer server_;
  std::shared_ptr<const HttpClient> client_ = site_client();
};

TEST_F(SiteAuditTest, StatusClassesIgnoreTheBody) {
  const struct {
    int status;
    int score;
    std::string reason;
  } cases[] = {
      {500, 85, "Server-Fehler (500)"},
      {502, 85, "Server-Fehler (502)"},
      {504, 85, "Server-Fehler (504)"},
      {404, 85, "Startseite nicht gefunden (404)"},
      {410, 85, "Startseite nicht gefunden (410)"},
      {503, 40, "Prüfung blockiert – bitte selbst ansehen"},
      {501, 40, "Prüfung blockiert – bitte selbst ansehen"},
      {429, 40, "Prüfung blockiert – bitte selbst ansehen"},
      {403, 40, "Prüfung blockiert – bitte selbst ansehen"},
  };
  // Each status is audited through the real client, and the score and single reason must match the
  // pure rules.
  for (const auto& c : cases) {
    const SiteVerdict verdict = audit("/status/" + std::to_string(c.status));
    EXPECT_EQ(verdict.score, c.score) << c.status;
    EXPECT_THAT(verdict.reasons, ElementsAre(c.reason)) << c.status;
  }
}

// Scores add over plain http: /builder is 30+25+20 = 75. The marker at 1,900,000 lies beyond the
// 1.5 MB read, so the viewport is missed and the score is 35+30 = 65. A parked page reports that
// reason alone at 85, without the https or viewport reasons.
TEST_F(SiteAuditTest, PagesOverPlainHttp) {
  const struct {
    const char* path;
    int score;
    std::vector<std::string> reasons;
  } cases[] = {
      {"/page", 30, {plain_http}},
      {"/parked", 85, {"Baustelle oder geparkte Domain"}},
      {"/builder", 75, {plain_http, "Baukasten-Seite (Jimdo)", "Wirkt veraltet (© 2019)"}},
      // The declared character set is not honoured: Latin-1 umlauts do not match.
      {"/latin1", 30, {plain_http}},
      {"/utf8", 85, {"Baustelle oder geparkte Domain"}},
      {"/hop/6", 30, {plain_http}},
      {"/partial", 85, {"Baustelle oder geparkte Domain"}},
      // Only the first 1.5 MB are read.
      {"/big/1000000", 30, {plain_http}},
      {"/big/1900000", 65, {"Nicht fürs Handy gebaut", plain_http}},
  };
  for (const auto& c : cases) {
    const SiteVerdict verdict = audit(c.path);
    EXPECT_EQ(verdict.score, c.score) << c.path;
    EXPECT_EQ(verdict.reasons, c.reasons) << c.path;
  }
}

TEST_F(SiteAuditTest, SeventhRedirectFails) {
  // Seven redirects exceed the limit, so the run ends as unreachable at 90 instead of being scored
  // by a redirect status.
  const SiteVerdict verdict = audit("/hop/7");
  EXPECT_EQ(verdict.score, 90);
  EXPECT_THAT(verdict.reasons, ElementsAre("Website nicht erreichbar"));
}

TEST_F(SiteAuditTest, LoadTimeCountsFromAdmission) {
  // Admission is set 4.5 s in the past, and load time counts from it. Even a fast local page
  // exceeds 4.0 s, giving 30+10 = 40. The "4," prefix assumes the request itself takes under half
  // a second.
  const auto admitted = std::chrono::steady_clock::now() - std::chrono::milliseconds(4500);
  const SiteVerdict verdict = audit_site(*client_, server_.url("/page"), this_year, admitted);
  EXPECT_EQ(verdict.score, 40);
  ASSERT_EQ(verdict.reasons.size(), 2u);
  EXPECT_THAT(verdict.reasons[1], StartsWith("Lädt langsam (4,"));
}

TEST_F(SiteAuditTest, BodyCutShortByTheTimeOutIsJudgedOnWhatArrived) {
  // The 1.5 s total time-out cuts the body after its first piece. That piece holds "Under
  // construction", so the verdict is parked at 85, not a load failure.
  const SiteVerdict verdict = audit("/stalls", *impatient_site_client());
  EXPECT_EQ(verdict.score, 85);
  EXPECT_THAT(verdict.reasons, ElementsAre("Baustelle oder geparkte Domain"));
}

TEST_F(SiteAuditTest, UrlTextIsNormalisedBeforeTheRequest) {
  // Spaces around the text and an upper-case scheme are accepted; 30 shows the page was fetched
  // over plain http.
  std::string shouted = "  HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/page ";
  EXPECT_EQ(audit_site(*client_, shouted, this_year).score, 30);
}

TEST(SiteAuditFailures, TextsThatAreNoWebAddress) {
  const auto client = site_client();
  // Empty text, text without a scheme, other schemes and a scheme without a host all end as
  // unreachable at 90.
  for (const char* text : {"", "kein link", "www.muster.de", "mailto:info@muster.de", "ftp://muster.de/",
                           "file:///etc/passwd", "http://", "javascript:alert(1)"}) {
    const SiteVerdict verdict = audit_site(*client, text, this_year);
    EXPECT_EQ(verdict.score, 90) << text;
    EXPECT_THAT(verdict.reasons, ElementsAre("Website nicht erreichbar")) << text;
  }
}

// A redirect to a mail or news address ends the audit as unreachable; the
// server named after its "@" is never asked and its page never judged.
TEST(SiteAuditFailures, RedirectToAnotherSchemeIsUnreachable) {
  std::mutex mutex;
  int visits = 0;
  test::LocalServer elsewhere;
  // Counts every request. The mutex guards visits because handlers run on server threads while the
  // test reads the count at the end.
  elsewhere.routes().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex);
    ++visits;
    res.set_content(viewport_tag, "text/html");
  });
  elsewhere.start();
  const std::string there = "127.0.0.1:" + std::to_string(elsewhere.port());
  test::LocalServer site;
  // The counting server's address follows the "@", so taking it as a redirect host would show up
  // as a visit.
  site.routes().Get("/mail", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("mailto:info@" + there); });
  site.routes().Get("/news", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("news:group@" + there); });
  site.start();
  for (const char* path : {"/mail", "/news"}) {
    const SiteVerdict verdict = audit_site(*site_client(), site.url(path), this_year);
    EXPECT_EQ(verdict.score, 90) << path;
    EXPECT_THAT(verdict.reasons, ElementsAre("Website nicht erreichbar")) << path;
  }
  std::lock_guard lock(mutex);
  // Zero means neither redirect reached the counting server.
  EXPECT_EQ(visits, 0);
}

// A redirect whose Location names no host is scored as a site that cannot be
// reached, not by the status of the redirect.
TEST(SiteAuditFailures, RedirectWithoutAHostIsUnreachable) {
  test::LocalServer site;
  test::route_hostless_redirects(site.routes());
  site.start();
  // hostless_locations lists the Location values, and hostless_path(n) is the route answering with
  // the n-th one.
  for (size_t n = 0; n < test::hostless_locations.size(); ++n) {
    const SiteVerdict verdict = audit_site(*site_client(), site.url(test::hostless_path(n)), this_year);
    EXPECT_EQ(verdict.score, 90) << test::hostless_locations[n];
    EXPECT_THAT(verdict.reasons, ElementsAre("Website nicht erreichbar")) << test::hostless_locations[n];
  }
}

TEST(SiteAuditFailures, UnknownNameIsNotTakenForACertificateFault) {
  // The host name holds "ssl"; the failure text must not, or the verdict would be the certificate's.
  const auto client = site_client();
  const SiteVerdict verdict = audit_site(*client, "https://ssl-shop.invalid/", this_year);
  EXPECT_EQ(verdict.score, 90);
  EXPECT_THAT(verdict.reasons, ElementsAre("Domain existiert nicht mehr"));

  // Fetching directly exposes the error chain that the verdict reads. The chain must not repeat
  // the host name, because "ssl" in it would be read as a certificate fault.
  auto sent = client->fetch({"GET", "https://ssl-shop.invalid/", {}, ""});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().chain().find("ssl-shop"), std::string::npos) << sent.error().chain();
}

// Accepts connections (the kernel completes them) and never answers.
class SilentServer {
 public:
  SilentServer() {
    // The zeroed address binds loopback on port 0, so the kernel picks a free port, which
    // getsockname writes back into address.
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // With a backlog of 16 the kernel completes connections, but accept is never called, so the
    // client waits until its total time-out.
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no listening socket";
    }
    port_ = ntohs(address.sin_port);
  }
  // Closing the socket drops any queued connections.
  ~SilentServer() { ::close(socket_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

TEST(SiteAuditFailures, SilentServerTimesOutWithTheClientsTotalTimeOut) {
  SilentServer silent;
  const SiteVerdict verdict = audit_site(*impatient_site_client(), silent.url(), this_year);
  EXPECT_EQ(verdict.score, 90);
  // 1.5 s in whole seconds; the real site client reads "über 12 s".
  EXPECT_THAT(verdict.reasons, ElementsAre("Lädt nicht (über 1 s)"));
}

// An HTTPS server whose certificate was made a moment ago and is trusted by nobody.
class SelfSignedServer {
 public:
  SelfSignedServer() {
    // The process id keeps concurrently running test binaries from sharing key files.
    dir_ = std::filesystem::temp_directory_path() / ("welm-audit-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    const auto key = (dir_ / "key.pem").string();
    const auto cert = (dir_ / "cert.pem").string();
    // A two-day self-signed EC certificate whose common name matches the address fetched, and
    // which no trust store holds.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" +
                                key + "' -out '" + cert + "' -days 2 -subj /CN=127.0.0.1 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "openssl could not make a certificate";
    server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    server_->Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content(viewport_tag, "text/html"); });
    // bind_to_any_port picks a free port. listen runs on its own thread, and the constructor
    // yields until the server is running, so the test never connects too early.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
  }
  // stop must come before join, since listen only returns after stop. The directory is removed
  // last.
  ~SelfSignedServer() {
    server_->stop();
    thread_.join();
    std::filesystem::remove_all(dir_);
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST(SiteAuditFailures, SelfSignedCertificateWarns) {
  SelfSignedServer tls;
  // The site client does not trust the certificate, so the handshake fails and the verdict gives
  // the certificate warning at 90.
  const SiteVerdict verdict = audit_site(*site_client(), tls.url(), this_year);
  EXPECT_EQ(verdict.score, 90);
  EXPECT_THAT(verdict.reasons, ElementsAre("Sicherheitswarnung im Browser (Zertifikat ungültig)"));
}

}  // namespace
}  // namespace welm
