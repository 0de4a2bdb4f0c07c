/*
 * Runs analyze_site end to end against SiteServer, a local HTTP server whose routes give good
 * pages, error statuses, redirects, broken and endless bodies and odd charsets, and which records
 * each path asked for. Each test adds its own routes, starts the server and reads pages through
 * one HttpClient built from site_client_settings. Failures are checked by their url and error
 * fields and by every other field being empty. The recorded paths show which pages and style
 * sheets were fetched and in what order, and that a refused call fetches nothing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatcher.h"
#include "site/site_analysis_command.h"
#include "support/hostless_redirects.h"
#include "support/local_server.h"
#include "support/recording_responder.h"
#include "support/time_allowance.h"

namespace welm::site {
namespace {

using Strings = std::vector<std::string>;
using test::LocalServer;

// Reserving the whole size first keeps the 399,992 appends of the sheet test from reallocating
// over and over.
std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A small business website on 127.0.0.1 that notes every path asked for.
class SiteServer {
 public:
  // The fixed routes come here; tests add theirs through page() and routes() and only then call
  // start().
  SiteServer() {
    auto& r = server_.routes();
    r.set_keep_alive_max_count(1);  // no idle connection holds the server at its end
    // Noted before the answer goes out, so a test never reads the list too early.
    r.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      // Runs for every request before routing; answering Unhandled passes the request on to the
      // routes below.
      std::lock_guard lock(mutex_);
      paths_.push_back(request.path);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // The one page that reads normally: the title "Start" and a paragraph of 60 characters.
    page("/ok", "<title>Start</title><p>" + std::string(60, 'x') + "</p>");
    r.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      // A 404 with a page still fails, and its error names the status.
      res.status = 404;
      res.set_content("<title>Nicht gefunden</title>", "text/html");
    });
    r.Get("/status299", [](const httplib::Request&, httplib::Response& res) {
      // An unusual 2xx status is read like 200.
      res.status = 299;
      res.set_content("<title>Seltsam</title>", "text/html");
    });
    // A 302 with no Location header gives "Seite antwortet mit 302".
    r.Get("/bare-redirect", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
    // Redirect-like answers that are not followed: a status outside 301, 302,
    // 303, 307 and 308.
    r.Get(R"(/not-followed/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The status comes from the path, so one route serves 300, 305, 306 and 399, each pointing
      // at /ok.
      res.status = std::stoi(req.matches[1]);
      res.set_header("Location", "/ok");
    });
    test::route_hostless_redirects(r);
    // A redirect to itself never settles; the analysis reports the site as not reachable.
    r.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    r.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      // Promises 1000 bytes, sends 19, then returns false at the next offset.
      res.set_content_provider(1000, "text/html", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;  // the connection ends before the promised length
        sink.write("<title>Teil</title>", 19);
        return true;
      });
    });
    // A body without end: only a cap ends its reading before the time-out.
    r.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink& sink) {
        // Exactly 1 MiB per chunk: 21 bytes of title, the rest spaces; static, so it is built once
        // and sent again for each chunk.
        static const std::string block = "<title>Riesig</title>" + std::string(1024 * 1024 - 21, ' ');
        return sink.write(block.data(), block.size());
      });
    });
  }

  void page(const std::string& path, const std::string& body, const std::string& type = "text/html") {
    // Body and type are captured by copy, so the route keeps its own strings after the caller's
    // are gone.
    server_.routes().Get(path, [body, type](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, type);
    });
  }
  void start() { server_.start(); }
  httplib::Server& routes() { return server_.routes(); }
  std::string url(const std::string& path) const { return server_.url(path); }
  int port() const { return server_.port(); }
  Strings paths() const {
    // Returns a copy under the lock, since server threads append to paths_ while a test reads.
    std::lock_guard lock(mutex_);
    return paths_;
  }

 private:
  // Declared before the server, so they outlive its threads.
  mutable std::mutex mutex_;
  Strings paths_;
  LocalServer server_;
};

std::shared_ptr<const HttpClient> site_client() {
  // Built on the first call and shared by every test here, the dispatcher tests included through
  // state->site_client.
  static const auto client = HttpClient::build(site_client_settings()).value();
  return client;
}

SiteAnalysis analyze(const std::string& address) { return analyze_site(*site_client(), address); }

// What a failed fetch or an unreadable body must leave: every field but url and error empty.
bool all_empty_but_url_and_error(const SiteAnalysis& a) {
  return a.title.empty() && a.description.empty() && a.headings.empty() && a.nav.empty() && a.texts.empty() &&
         a.colors.empty() && a.fonts.empty() && a.logo.empty() && a.images.empty() && a.socials.empty() &&
         a.phones.empty() && a.emails.empty() && a.hours.empty() && a.address_form.empty();
}

TEST(SiteAnalysisCommand, FailuresTable) {
  SiteServer site;
  site.start();
  const std::string origin = "http://127.0.0.1:" + std::to_string(site.port());
  struct Case {
    std::string address;
    std::string url;
    std::string error;
  };
  // No scheme or a relative address is invalid and echoes no url; another scheme, port 1 and the
  // loop echo the address as passed, blanks included, and are not reachable; statuses that are not
  // followed report their number.
  const Case cases[] = {
      {"example.de", "", "Ung\xC3\xBCltige Adresse"},
      {"", "", "Ung\xC3\xBCltige Adresse"},
      {"/ok", "", "Ung\xC3\xBCltige Adresse"},
      {"mailto:info@example.de", "mailto:info@example.de", "Seite nicht erreichbar"},
      {"ftp://127.0.0.1:" + std::to_string(site.port()) + "/ok", "ftp://127.0.0.1:" + std::to_string(site.port()) + "/ok",
       "Seite nicht erreichbar"},
      {"file:///etc/passwd", "file:///etc/passwd", "Seite nicht erreichbar"},
      {" http://127.0.0.1:1/ ", " http://127.0.0.1:1/ ", "Seite nicht erreichbar"},
      {origin + "/loop", origin + "/loop", "Seite nicht erreichbar"},
      {origin + "/missing", origin + "/missing", "Seite antwortet mit 404"},
      {origin + "/bare-redirect", origin + "/bare-redirect", "Seite antwortet mit 302"},
      {origin + "/not-followed/300", origin + "/not-followed/300", "Seite antwortet mit 300"},
      {origin + "/not-followed/305", origin + "/not-followed/305", "Seite antwortet mit 305"},
      {origin + "/not-followed/306", origin + "/not-followed/306", "Seite antwortet mit 306"},
      {origin + "/not-followed/399", origin + "/not-followed/399", "Seite antwortet mit 399"},
  };
  for (const auto& c : cases) {
    const SiteAnalysis a = analyze(c.address);
    EXPECT_EQ(a.url, c.url) << c.address;
    EXPECT_EQ(a.error, c.error) << c.address;
    EXPECT_TRUE(all_empty_but_url_and_error(a)) << c.address;
  }
  // The ftp address and every unfollowed redirect name /ok on this server, so /ok must never be
  // among the paths asked for.
  for (const auto& path : site.paths()) EXPECT_NE(path, "/ok") << "neither another scheme nor an unfollowed redirect reaches the page";
}

// A redirect whose Location names no host is a failed fetch: the site is not
// reachable, as when it does not answer.
TEST(SiteAnalysisCommand, RedirectWithoutAHostIsNotReachable) {
  SiteServer site;
  site.start();
  // Each hostless Location has its own path from hostless_path; each must fail like an unreachable
  // site while keeping the address passed.
  for (size_t n = 0; n < test::hostless_locations.size(); ++n) {
    const std::string address = site.url(test::hostless_path(n));
    const SiteAnalysis a = analyze(address);
    EXPECT_EQ(a.url, address) << test::hostless_locations[n];
    EXPECT_EQ(a.error, "Seite nicht erreichbar") << test::hostless_locations[n];
    EXPECT_TRUE(all_empty_but_url_and_error(a)) << test::hostless_locations[n];
  }
}

// A redirect to a mail or news address is not reachable: no scheme is
// guessed for it, so the server named after its "@" is never asked.
TEST(SiteAnalysisCommand, RedirectToAnotherSchemeIsNotReachable) {
  SiteServer elsewhere;
  elsewhere.page("/", "<title>Fremde Seite</title>");
  elsewhere.start();
  SiteServer site;
  const std::string there = "127.0.0.1:" + std::to_string(elsewhere.port());
  // Each target names the other server after its "@"; the route is "/to-" plus the target's first
  // four letters, giving /to-mail and /to-news.
  for (const std::string& target : {"mailto:info@" + there, "news:group@" + there}) {
    site.routes().Get("/to-" + target.substr(0, 4), [target](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(target);
    });
  }
  site.start();
  for (const char* path : {"/to-mail", "/to-news"}) {
    const SiteAnalysis a = analyze(site.url(path));
    EXPECT_EQ(a.url, site.url(path));
    EXPECT_EQ(a.error, "Seite nicht erreichbar") << path;
    EXPECT_TRUE(all_empty_but_url_and_error(a)) << path;
  }
  // Not a single request reached the other server.
  EXPECT_EQ(elsewhere.paths(), Strings{});
}

TEST(SiteAnalysisCommand, PagesThatAreRead) {
  SiteServer site;
  site.start();
  const SiteAnalysis blanks = analyze("  " + site.url("/ok") + "\n");
  EXPECT_EQ(blanks.url, site.url("/ok"));
  EXPECT_EQ(blanks.title, "Start");
  EXPECT_EQ(blanks.error, "");

  const SiteAnalysis odd = analyze(site.url("/status299"));
  EXPECT_EQ(odd.title, "Seltsam");
  EXPECT_EQ(odd.error, "");

  // A body that breaks off after a good head, or runs past the page cap,
  // gives the record of an empty page; the cap, not the site client's 12 s
  // time-out, ends the endless one (well under a second on a quiet machine).
  const auto start = std::chrono::steady_clock::now();
  // Both give an empty record and no error: even the title the broken page sent is not kept, and
  // the page cap ends the endless one.
  for (const char* path : {"/broken", "/endless"}) {
    const SiteAnalysis a = analyze(site.url(path));
    EXPECT_EQ(a.url, site.url(path)) << path;
    EXPECT_EQ(a.error, "") << path;
    EXPECT_TRUE(all_empty_but_url_and_error(a)) << path;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, test::time_allowed(std::chrono::seconds(11)));
}

TEST(SiteAnalysisCommand, DecodingByHeaderBomAndNotByMeta) {
  SiteServer site;
  site.page("/latin1", "<title>M\xFC" "ller &amp; S\xF6hne</title>", "text/html; charset=ISO-8859-1");
  site.page("/meta", "<meta charset='iso-8859-1'><title>K\xF6ln</title>", "text/html");
  site.page("/bom", "\xEF\xBB\xBF<title>K\xC3\xB6ln</title>", "text/html; charset=windows-1252");
  site.page("/image", std::string("\x89PNG\r\n\x1A\n\x00\x00", 10), "image/png");
  // The charset as a MIME type parser reads it: "\xF1" is "ń" in ISO-8859-2.
  site.page("/open-quote", "<title>Gda\xF1sk</title>", "text/html; charset=\"iso-8859-2");
  site.page("/blanks", "<title>Gda\xF1sk</title>", "text/html; charset = iso-8859-2");
  site.routes().Get("/two-types", [](const httplib::Request&, httplib::Response& res) {
    // set_header adds a second Content-Type after the one set_content wrote; the title shows the
    // charset one is used.
    res.set_content("<title>Gda\xF1sk</title>", "text/html");
    res.set_header("Content-Type", "text/html; charset=iso-8859-2");
  });
  site.start();
  // An opening quote with no close still names ISO-8859-2, so the byte decodes to "ń".
  EXPECT_EQ(analyze(site.url("/open-quote")).title, "Gda\xC5\x84sk");
  // Blanks around "=" leave no charset that is used, and the byte becomes U+FFFD.
  EXPECT_EQ(analyze(site.url("/blanks")).title, "Gda\xEF\xBF\xBDsk");
  EXPECT_EQ(analyze(site.url("/two-types")).title, "Gda\xC5\x84sk");
  EXPECT_EQ(analyze(site.url("/latin1")).title, "M\xC3\xBCller & S\xC3\xB6hne");
  // The meta charset is not read, while a UTF-8 byte order mark wins over the header's
  // windows-1252, and an image body still gives a record without error.
  EXPECT_EQ(analyze(site.url("/meta")).title, "K\xEF\xBF\xBDln");
  EXPECT_EQ(analyze(site.url("/bom")).title, "K\xC3\xB6ln");
  const SiteAnalysis image = analyze(site.url("/image"));
  EXPECT_EQ(image.error, "");
  EXPECT_EQ(image.url, site.url("/image"));
}

TEST(SiteAnalysisCommand, RelativeLinksResolveAgainstTheAddressPassed) {
  SiteServer site;
  // Relative links resolve against /moved, the address passed, not the redirect's /elsewhere/page:
  // the root style.css with Merriweather is read, not the one with Falsch.
  site.page("/elsewhere/page", "<img src='bild.jpg'><link rel='stylesheet' href='style.css'>");
  site.page("/style.css", "p{font-family:Merriweather}");
  site.page("/elsewhere/style.css", "p{font-family:Falsch}");
  // Another host name for the same server: the redirect leaves the address passed.
  site.routes().Get("/moved", [&site](const httplib::Request&, httplib::Response& res) {
    // localhost reaches the same server under another host name, so resolving against the final
    // address would also change the host.
    res.set_redirect("http://localhost:" + std::to_string(site.port()) + "/elsewhere/page");
  });
  site.start();
  const SiteAnalysis a = analyze(site.url("/moved"));
  EXPECT_EQ(a.url, site.url("/moved"));
  EXPECT_EQ(a.images, (Strings{site.url("/bild.jpg")}));
  EXPECT_EQ(a.fonts, (Strings{"Merriweather"}));
}

TEST(SiteAnalysisCommand, StyleSheetsFetchedInOrder) {
  SiteServer site;
  site.page("/", "<link rel='stylesheet' href='https://fonts.googleapis.com/css2?family=Lora:400'>"
                 "<link rel='stylesheet' href='data:text/css,a'>"
                 "<link rel='stylesheet' href='/css/font-awesome.min.css'>"
                 "<link rel='stylesheet' href='/css/Font-Awesome.css'>"
                 "<link rel=\"alternate stylesheet\" href='/alt.css'>"
                 "<link rel='stylesheet'>"
                 "<link rel='stylesheet' href='/a.css'>"
                 "<!-- <link rel=StyleSheet href='/a.css'> -->"
                 "<link rel='stylesheet' href='/b.css'>"
                 "<link rel='stylesheet' href='/c.css'>");
  site.page("/css/Font-Awesome.css", "i{font-family:Icons}");
  site.page("/a.css", "h1{font-family:'Playfair Display'}");
  site.start();
  const SiteAnalysis a = analyze(site.url("/"));
  Strings fetched;
  for (const auto& path : site.paths()) {
    if (path != "/") fetched.push_back(path);
  }
  // Fetched are /css/Font-Awesome.css and /a.css twice, the second from the link inside the HTML
  // comment, whose unquoted mixed-case rel still counts. The Google Fonts, data:, lower-case
  // font-awesome.min.css, alternate and href-less links are not fetched, and after three fetches
  // /b.css and /c.css are not asked for.
  EXPECT_EQ(fetched, (Strings{"/css/Font-Awesome.css", "/a.css", "/a.css"}));
  // Lora comes from the Google Fonts address itself; fonts keep page order with no repeat, though
  // /a.css was read twice.
  EXPECT_EQ(a.fonts, (Strings{"Lora", "Icons", "Playfair Display"}));
}

TEST(SiteAnalysisCommand, SheetsThatFailOrAnswerWithAnError) {
  SiteServer site;
  site.page("/", "<link rel='stylesheet' href='/broken'><link rel='stylesheet' href='/missing'>"
                 "<link rel='stylesheet' href='http://127.0.0.1:1/x.css'>");
  // The 404 page's text is read like a sheet; nothing of the broken one is.
  site.page("/with-colour", "<link rel='stylesheet' href='/red-404'>");
  site.routes().Get("/red-404", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("body{color:#ff0000}", "text/css");
  });
  site.start();
  // A sheet that breaks off, a 404 answered with HTML and one at port 1 add no font and no error.
  const SiteAnalysis a = analyze(site.url("/"));
  EXPECT_EQ(a.error, "");
  EXPECT_TRUE(a.fonts.empty());
  // The 404 sheet's body is still read, so its red is found.
  EXPECT_EQ(analyze(site.url("/with-colour")).colors, (Strings{"#ff0000"}));
}

TEST(SiteAnalysisCommand, SheetCutCountsCharacters) {
  SiteServer site;
  site.page("/", "<link rel='stylesheet' href='/long.css'>");
  // 400,000 characters end with the green; the red and a font come after.
  site.page("/long.css", repeat("\xC3\xA4", 400000 - 8) + "#00ff00;#ff0000; p{font-family:Hinten}", "text/css");
  site.start();
  const SiteAnalysis a = analyze(site.url("/"));
  // 399,992 two-byte characters plus the 8 of "#00ff00;" make exactly 400,000 characters but about
  // 800,000 bytes; the green is found and the red and font after it are not, so the cut counts
  // characters.
  EXPECT_EQ(a.colors, (Strings{"#00ff00"}));
  EXPECT_TRUE(a.fonts.empty());
}

TEST(SiteAnalysisCommand, SheetReadingStopsAtItsCap) {
  SiteServer site;
  site.page("/", "<link rel='stylesheet' href='/endless.css'>");
  site.routes().Get("/endless.css", [](const httplib::Request&, httplib::Response& res) {
    // Without end: read whole, it would run into the time-out and add nothing.
    res.set_chunked_content_provider("text/css", [](size_t, httplib::DataSink& sink) {
      // Every 64 KiB block holds the same colour, so several blocks read still give one entry.
      static const std::string block = "a{color:#123456}" + std::string(64 * 1024 - 16, ' ');
      return sink.write(block.data(), block.size());
    });
  });
  site.start();
  EXPECT_EQ(analyze(site.url("/")).colors, (Strings{"#123456"}));
}

TEST(SiteAnalysisCommand, ColourPasses) {
  SiteServer site;
  site.page("/two", "<meta name='theme-color' content='#ABCDEF'><style>a{color:#ff0000}</style>"
                    "<link rel='stylesheet' href='/more.css'>");
  site.page("/three", "<meta name='theme-color' content='#ABCDEF'><style>a{color:#ff0000}</style>"
                      "<p style='color:#00ff00'>x</p><link rel='stylesheet' href='/more.css'>");
  site.page("/more.css", "b{color:#0000ff} c{color:#ffff00} d{color:#00ffff} e{color:#ff00ff}");
  site.page("/blocks", "<style>a{color:#112233}</style><p style='color:#445566'></p><p style='color:#445566'></p>"
                       "<i style='color:#778899'></i>");
  site.start();
  // Two after the first pass: the second adds up to four in all.
  EXPECT_EQ(analyze(site.url("/two")).colors, (Strings{"#abcdef", "#ff0000", "#0000ff", "#00ffff"}));
  // Three after the first pass: the sheet adds none.
  EXPECT_EQ(analyze(site.url("/three")).colors, (Strings{"#abcdef", "#ff0000", "#00ff00"}));
  // A colour in a style block counts twice in the first pass, one in an attribute once.
  EXPECT_EQ(analyze(site.url("/blocks")).colors, (Strings{"#112233", "#445566", "#778899"}));
}

TEST(SiteAnalysisCommand, PathologicalPageAnswersQuickly) {
  SiteServer site;
  std::string page;
  // About 2 MiB of tag starts that never close, every kind of tag the reader looks for, repeated.
  while (page.size() < 2 * 1024 * 1024) {
    page += "<p><a href='/x'><title><h1><nav><style><script><img src='a.png' <link rel=stylesheet ";
  }
  site.page("/", page);
  site.start();
  const auto start = std::chrono::steady_clock::now();
  const SiteAnalysis a = analyze(site.url("/"));
  const auto took = std::chrono::steady_clock::now() - start;
  // Such a page still gives a record without error.
  EXPECT_EQ(a.error, "");
  // About 0.15 s here; the bound leaves room for a busy test machine while a
  // pattern that backtracked would take minutes.
  EXPECT_LT(took, test::time_allowed(std::chrono::milliseconds(3000)));
}

TEST(SiteAnalysisCommand, AnsweredThroughTheDispatcher) {
  SiteServer site;
  site.start();
  test::CallFixture fx;
  fx.state->site_client = site_client();
  // An invalid address is still a good answer: the record with url empty and its error set.
  ASSERT_TRUE(dispatch_command(fx.make("analyze_site", {{"url", "kein Link"}})));
  ASSERT_TRUE(fx.out->wait_for_answer());
  EXPECT_TRUE(fx.out->answer_ok());
  EXPECT_EQ(fx.out->answer_json(),
            "{\"url\":\"\",\"title\":\"\",\"description\":\"\",\"headings\":[],\"nav\":[],\"texts\":[],"
            "\"colors\":[],\"fonts\":[],\"logo\":\"\",\"images\":[],\"socials\":[],\"phones\":[],\"emails\":[],"
            "\"hours\":\"\",\"address_form\":\"\",\"error\":\"Ung\xC3\xBCltige Adresse\"}");

  struct Rejected {
    nlohmann::json args;
    std::string text;
  };
  // Missing or mistyped arguments are refused by the dispatcher, which answers with the text as a
  // JSON string.
  const Rejected rejected[] = {
      {nlohmann::json::object(),
       "invalid args `url` for command `analyze_site`: command analyze_site missing required key url"},
      {{{"url", 5}}, "invalid args `url` for command `analyze_site`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& r : rejected) {
    test::CallFixture call;
    call.state->site_client = site_client();
    ASSERT_TRUE(dispatch_command(call.make("analyze_site", r.args)));
    ASSERT_TRUE(call.out->wait_for_answer());
    EXPECT_FALSE(call.out->answer_ok());
    EXPECT_EQ(call.out->answer_json(), nlohmann::json(r.text).dump());
    // A refused call asks the server for nothing.
    EXPECT_TRUE(site.paths().empty());
  }
}

TEST(SiteAnalysisCommand, TwoCallsAtOnceAnswerIndependently) {
  SiteServer site;
  site.start();
  SiteAnalysis first;
  SiteAnalysis second;
  // Both threads share the one static client at the same time.
  std::thread a([&] { first = analyze(site.url("/ok")); });
  std::thread b([&] { second = analyze(site.url("/ok")); });
  a.join();
  b.join();
  EXPECT_EQ(to_json(first), to_json(second));
  EXPECT_EQ(first.title, "Start");
  // One request from each thread.
  EXPECT_EQ(site.paths().size(), 2u);
}

}  // namespace
}  // namespace welm::site
