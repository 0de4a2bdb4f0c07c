// The command `latest_release`, served as the page calls it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "commands/dispatcher.h"
#include "lib/http_client.h"
#include "support/hostless_redirects.h"
#include "support/local_server.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

using nlohmann::json;
using test::CallFixture;
using test::LocalServer;

// Builds an HTTP client from the program's own API settings, so requests carry the program's user
// agent; a build error is printed with the test's failure.
std::shared_ptr<const HttpClient> api_client() {
  auto client = HttpClient::build(api_client_settings());
  EXPECT_TRUE(client) << client.error();
  return *client;
}

// What the page receives: whether the call succeeded, and its answer as JSON text.
struct Outcome {
  bool ok;
  std::string json;
};

// Runs the command as the page would: a task, answered later.
Outcome check_release(const std::string& origin) {
  CallFixture fx;
  fx.state->api_client = api_client();
  // Points the command at the test's local server instead of the real update host.
  fx.state->origins.release = origin;
  EXPECT_TRUE(dispatch_command(fx.make("latest_release")));
  EXPECT_TRUE(fx.out->wait_for_answer(30));
  return {fx.out->answer_ok(), fx.out->answer_json()};
}

// Failures answer a German message as a JSON string, so expected texts are compared in that
// encoded form.
std::string text_answer(const std::string& text) { return json(text).dump(); }

// One server setup: the label printed on failure, the routes it installs and the outcome the page
// should see.
struct ReleaseCase {
  const char* label;
  std::function<void(httplib::Server&)> routes;
  Outcome expected;
};

// Answers /version.json with a fixed status, body and content type; the lambda captures by value,
// so the route keeps its own copies after serve returns.
void serve(httplib::Server& server, int status, std::string body, std::string type) {
  server.Get("/version.json", [=](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    response.set_content(body, type);
  });
}

TEST(ReleaseCheck, ServerAnswers) {
  // A status outside 2xx answers "nicht erreichbar" whatever the body, even valid JSON. A 2xx body
  // that is not exactly one JSON value answers "Ungültige Versionsdatei": HTML, empty text, a
  // leading byte-order mark, two values, or a string of 2 << 20 = 2097152 characters.
  const ReleaseCase cases[] = {
      {"version file, keys come out sorted",
       [](auto& s) {
         // The expected answer lists the keys in sorted order. The command re-serialises the
         // parsed value instead of passing the body through, which is also why the list case below
         // loses its spaces and newline.
         serve(s, 200, R"({"version":"1.2.0","notes":"Neu: „CSV“","android":{"url":"u"}})", "application/json");
       },
       {true, R"({"android":{"url":"u"},"notes":"Neu: „CSV“","version":"1.2.0"})"}},
      {"a list passes unchanged",
       [](auto& s) { serve(s, 200, " [\"a\", 1] \n", "application/json"); },
       {true, R"(["a",1])"}},
      {"a bare text passes unchanged", [](auto& s) { serve(s, 200, "\"1.2.0\"", "text/plain"); }, {true, R"("1.2.0")"}},
      {"404 with a JSON body is no release",
       [](auto& s) { serve(s, 404, R"({"version":"9.9.9"})", "application/json"); },
       {false, text_answer("Update-Server nicht erreichbar")}},
      {"500 error page",
       [](auto& s) { serve(s, 500, "<html>Fehler</html>", "text/html"); },
       {false, text_answer("Update-Server nicht erreichbar")}},
      {"HTML with 200",
       [](auto& s) { serve(s, 200, "<!doctype html><p>Wartung</p>", "text/html"); },
       {false, text_answer("Ungültige Versionsdatei")}},
      {"empty body",
       [](auto& s) { serve(s, 200, "", "application/json"); },
       {false, text_answer("Ungültige Versionsdatei")}},
      {"byte-order mark",
       [](auto& s) { serve(s, 200, "\xEF\xBB\xBF{\"version\":\"1.2.0\"}", "application/json"); },
       {false, text_answer("Ungültige Versionsdatei")}},
      {"two values",
       [](auto& s) { serve(s, 200, "{} {}", "application/json"); },
       {false, text_answer("Ungültige Versionsdatei")}},
      {"larger than any version file",
       [](auto& s) { serve(s, 200, "\"" + std::string(2 << 20, 'x') + "\"", "application/json"); },
       {false, text_answer("Ungültige Versionsdatei")}},
      {"redirect is followed",
       [](auto& s) {
         s.Get("/version.json",
               [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/v2/version.json"); });
         s.Get("/v2/version.json", [](const httplib::Request&, httplib::Response& r) {
           r.set_content(R"({"version":"2.0.0"})", "application/json");
         });
       },
       {true, R"({"version":"2.0.0"})"}},
  };
  // Each case gets a fresh server, so routes from one case cannot answer another.
  for (const auto& c : cases) {
    LocalServer server;
    c.routes(server.routes());
    server.start();
    const Outcome outcome = check_release(server.origin());
    EXPECT_EQ(outcome.ok, c.expected.ok) << c.label;
    EXPECT_EQ(outcome.json, c.expected.json) << c.label;
  }
}

TEST(ReleaseCheck, AskedOncePlainly) {
  LocalServer server;
  int requests = 0;
  std::string target, user_agent;
  // Records each request, so the test can check that the command sends one GET for the plain path,
  // with the program's user agent.
  server.routes().Get("/version.json", [&](const httplib::Request& request, httplib::Response& response) {
    ++requests;
    target = request.target;
    user_agent = request.get_header_value("User-Agent");
    response.set_content("{}", "application/json");
  });
  server.start();
  EXPECT_EQ(check_release(server.origin()).json, "{}");
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(target, "/version.json");
  EXPECT_EQ(user_agent, api_client_settings().user_agent);
}

// A version file that redirects, on the way, to a Location naming no host is
// not reachable.
TEST(ReleaseCheck, RedirectWithoutAHostIsUnreachable) {
  // Each Location in test::hostless_locations gets its own server, and a failure's message names
  // the one that was tried.
  for (size_t n = 0; n < test::hostless_locations.size(); ++n) {
    LocalServer server;
    server.routes().Get("/version.json", [n](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(test::hostless_path(n));
    });
    test::route_hostless_redirects(server.routes());
    server.start();
    const Outcome outcome = check_release(server.origin());
    EXPECT_FALSE(outcome.ok) << test::hostless_locations[n];
    EXPECT_EQ(outcome.json, text_answer("Update-Server nicht erreichbar")) << test::hostless_locations[n];
  }
}

TEST(ReleaseCheck, NobodyListening) {
  // A bound socket that does not listen refuses every connection.
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(socket, 0);
  // Zero-initialised, so sin_port is 0 and bind lets the system pick a free loopback port;
  // getsockname then reads that port back for the URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const Outcome outcome = check_release("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  ::close(socket);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.json, text_answer("Update-Server nicht erreichbar"));
}

}  // namespace
}  // namespace welm
