/*
 * Tests the update check and the download and install of a signed package against local HTTP
 * servers. The check tests serve a feed from a server made for the call and ask check_for_update,
 * with running version 1.0.0 and a platform key, comparing offers and German error texts. The
 * install tests build, for each test, a scratch folder with two minisign key pairs, a fake
 * installed program, a 1000-byte package signed with a trusted comment naming version and
 * platform, and a private TMPDIR. Good packages must replace the program; every refusal must leave
 * the program and both folders as they were.
 */
#include "shell/updater.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "shell/signing_tools.h"
#include "support/hostless_redirects.h"
#include "support/local_server.h"

namespace welm {
namespace {

using nlohmann::json;
using test::KeyPair;
using test::LocalServer;
using test::ScratchFolder;

// This is the error text expected for every signature that does not verify against the key.
const std::string bad_signature = "Signatur des Updates ungültig – nichts installiert";

std::string base64(const std::string& bytes) {
  // libsodium's encoded length counts the terminating NUL, so the string is sized to include it.
  // For example, 3 bytes give 5 slots for 4 characters.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Drops the terminating NUL that sodium wrote, leaving only the base64 characters.
  text.resize(text.size() - 1);
  return text;
}

std::shared_ptr<const HttpClient> test_client() {
  HttpClientSettings settings = update_client_settings();
  // Uses the update client's own settings but with a 20-second total timeout for the local
  // servers.
  settings.total_timeout = std::chrono::seconds(20);
  auto client = HttpClient::build(settings);
  return client ? *client : nullptr;
}

// A URL on this machine where nothing listens any more.
std::string closed_url(const std::string& path) {
  // The server is started only to get a port. It goes out of scope on return, so the returned URL
  // points at a port where nothing listens any more.
  LocalServer gone;
  gone.start();
  return gone.url(path);
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// ---------------------------------------------------------------- the feed

json feed(const std::string& version, json platforms) {
  return {{"version", version}, {"notes", "Neu:\nRouten"}, {"pub_date", "2025-03-01T10:00:00Z"},
          {"platforms", std::move(platforms)}};
}

json linux_entry(const std::string& url = "https://welm.pemko.de/download/welm-1.1.0") {
  // Gives a linux and a windows entry, so the check must pick the entry for the platform it is
  // asked about.
  return {{"linux-x86_64", {{"url", url}, {"signature", "c2lnbmF0dXJl"}}},
          {"windows-x86_64", {{"url", "https://welm.pemko.de/download/welm-setup.exe"}, {"signature", "eA=="}}}};
}

// Serves body with the given status from a server that lives only for this call. It checks the
// feed as running version 1.0.0 on linux-x86_64.
Result<std::optional<UpdateOffer>, std::string> check_against(const std::string& body, int status = 200) {
  LocalServer server;
  server.routes().Get("/latest.json", [&](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, "application/json");
  });
  server.start();
  return check_for_update(*test_client(), server.url("/latest.json"), "1.0.0", "linux-x86_64");
}

TEST(UpdateCheck, OffersOnlyANewerVersion) {
  struct Case {
    const char* version;
    bool offered;
  };
  // Only a version above 1.0.0 is offered. A pre-release of 1.0.0 sorts below it and build
  // metadata does not count. 1.1.0-beta.1, v1.0.1 and 1.0.10 are newer.
  const Case cases[] = {{"1.0.0", false},      {"0.9.9", false},        {"1.0.0-rc.1", false}, {"1.0.0+build.7", false},
                        {"1.0.1", true},       {"1.1.0-beta.1", true},  {"2.0.0", true},      {"v1.0.1", true},
                        {"1.0.10", true}};
  for (const auto& [version, offered] : cases) {
    const auto result = check_against(feed(version, linux_entry()).dump());
    ASSERT_TRUE(result) << version << ": " << result.error();
    EXPECT_EQ(result->has_value(), offered) << version;
  }
}

TEST(UpdateCheck, OfferCarriesTheFeedsFieldsForThisPlatform) {
  const auto result = check_against(feed("1.1.0", linux_entry()).dump());
  ASSERT_TRUE(result && result->has_value());
  const UpdateOffer& offer = **result;
  EXPECT_EQ(offer.version, "1.1.0");
  EXPECT_EQ(offer.body, "Neu:\nRouten");
  EXPECT_EQ(offer.pub_date, "2025-03-01T10:00:00Z");
  EXPECT_EQ(offer.url, "https://welm.pemko.de/download/welm-1.1.0");
  EXPECT_EQ(offer.signature, "c2lnbmF0dXJl");
  // to_json renames notes to body and pub_date to date, and leaves out url and signature.
  EXPECT_EQ(offer.to_json(), json({{"version", "1.1.0"}, {"body", "Neu:\nRouten"}, {"date", "2025-03-01T10:00:00Z"}}));

  // Notes and date may be missing; a release without a package for this system is no offer.
  auto bare = feed("1.1.0", linux_entry());
  bare.erase("notes");
  bare.erase("pub_date");
  const auto without_notes = check_against(bare.dump());
  ASSERT_TRUE(without_notes && without_notes->has_value());
  EXPECT_EQ((*without_notes)->body, "");
  // With only a windows entry, the check succeeds but offers nothing.
  const auto windows_only = check_against(feed("1.1.0", {{"windows-x86_64", linux_entry()["windows-x86_64"]}}).dump());
  ASSERT_TRUE(windows_only);
  EXPECT_FALSE(windows_only->has_value());
}

TEST(UpdateCheck, FailuresAreGermanTexts) {
  struct Case {
    const char* label;
    std::string body;
    int status;
    std::string expected;
  };
  auto no_url = linux_entry();
  no_url["linux-x86_64"].erase("url");
  // A valid offer but for one field nested 50,000 deep (100 KB): refused like any invalid feed.
  std::string deep_feed = feed("1.1.0", linux_entry()).dump();
  // Inserts the deep field just before the closing brace of the feed object, so the rest of the
  // feed stays a valid offer.
  deep_feed.insert(deep_feed.size() - 1, ",\"x\":" + std::string(50'000, '[') + std::string(50'000, ']'));
  const Case cases[] = {
      {"server error page", "<html>Fehler</html>", 500, "Update-Server antwortet mit Fehler 500"},
      {"not found", feed("1.1.0", linux_entry()).dump(), 404, "Update-Server antwortet mit Fehler 404"},
      {"html", "<html>Wartung</html>", 200, "Ungültige Update-Liste"},
      {"empty", "", 200, "Ungültige Update-Liste"},
      {"list", "[]", 200, "Ungültige Update-Liste"},
      {"version a number", R"({"version": 2, "platforms": {}})", 200, "Ungültige Update-Liste"},
      {"version not semantic", feed("1.1", linux_entry()).dump(), 200, "Ungültige Update-Liste"},
      {"no url", feed("1.1.0", no_url).dump(), 200, "Ungültige Update-Liste"},
      {"package over plain http", feed("1.1.0", linux_entry("http://welm.pemko.de/welm")).dump(), 200,
       "Ungültige Update-Liste"},
      {"platforms a list", feed("1.1.0", json::array()).dump(), 200, "Ungültige Update-Liste"},
      {"nested too deep", deep_feed, 200, "Ungültige Update-Liste"},
  };
  for (const auto& c : cases) {
    const auto result = check_against(c.body, c.status);
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(result.error(), c.expected) << c.label;
  }

  const auto client = test_client();
  // A closed port needs a connection attempt, so it reads as unreachable. The non-HTTPS addresses
  // below are refused with a different text.
  EXPECT_EQ(check_for_update(*client, closed_url("/latest.json"), "1.0.0", "linux-x86_64").error(),
            "Update-Server nicht erreichbar");
  // Refused before any request is made.
  EXPECT_EQ(check_for_update(*client, "http://welm.pemko.de/latest.json", "1.0.0", "linux-x86_64").error(),
            "Update-Adresse nicht erlaubt: nur HTTPS");
  EXPECT_EQ(check_for_update(*client, "file:///etc/passwd", "1.0.0", "linux-x86_64").error(),
            "Update-Adresse nicht erlaubt: nur HTTPS");
}

// A feed that redirects to a mail or news address is not reachable; the server
// named after its "@" is never asked for a feed.
TEST(UpdateCheck, RedirectToAnotherSchemeIsUnreachable) {
  // Counts every request the second server gets; it must stay zero.
  std::atomic<int> visits = 0;
  LocalServer elsewhere;
  elsewhere.routes().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++visits;
    res.set_content(feed("1.1.0", linux_entry()).dump(), "application/json");
  });
  elsewhere.start();
  // The mail and news redirects put this live server's host and port after the @. A client that
  // took that part for a host would reach it and raise visits.
  const std::string there = "127.0.0.1:" + std::to_string(elsewhere.port());
  LocalServer server;
  server.routes().Get("/mail", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("mailto:info@" + there); });
  server.routes().Get("/news", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("news:group@" + there); });
  server.start();
  for (const char* path : {"/mail", "/news"}) {
    const auto result = check_for_update(*test_client(), server.url(path), "1.0.0", "linux-x86_64");
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error(), "Update-Server nicht erreichbar") << path;
  }
  EXPECT_EQ(visits, 0);
}

// A feed that redirects to a Location naming no host is not reachable.
TEST(UpdateCheck, RedirectWithoutAHostIsUnreachable) {
  LocalServer server;
  // Adds a route for each host-less Location, each under its own path found by index.
  test::route_hostless_redirects(server.routes());
  server.start();
  for (size_t n = 0; n < test::hostless_locations.size(); ++n) {
    const auto result = check_for_update(*test_client(), server.url(test::hostless_path(n)), "1.0.0", "linux-x86_64");
    ASSERT_FALSE(result) << test::hostless_locations[n];
    EXPECT_EQ(result.error(), "Update-Server nicht erreichbar") << test::hostless_locations[n];
  }
}

// ---------------------------------------------------------------- download and install

class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    key = KeyPair::make(scratch.path(), "release");
    other = KeyPair::make(scratch.path(), "other");
    // Both key pairs are needed: key signs the releases, and other supplies a valid signature by
    // the wrong key.
    ASSERT_TRUE(key.ok() && other.ok()) << "the minisign tool is needed (Debian package minisign)";
    // Downloads go to a temporary folder of this test alone, to see that nothing is left behind.
    temp = scratch.path() / "tmp";
    std::filesystem::create_directory(temp);
    // Keeps the old TMPDIR to restore in TearDown. setenv replaces it for this whole process, so
    // downloads land in the test's own tmp folder.
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir = old;
    ::setenv("TMPDIR", temp.c_str(), 1);

    bin = scratch.path() / "bin";
    std::filesystem::create_directory(bin);
    target = bin / "welm";
    old_program = std::string("\x7f" "ELF", 4) + "the running version 1.0.0";
    test::write_file(target, old_program);
    // Mode 0755 is what the successful install test expects the replaced file to keep.
    std::filesystem::permissions(target, std::filesystem::perms(0755));

    package = std::string("\x7f" "ELF", 4);
    // Fills the package after the four magic bytes with a repeating a to z pattern until it is
    // exactly 1000 bytes, the total the progress checks expect.
    for (int i = 0; package.size() < 1000; ++i) package += static_cast<char>('a' + i % 26);
    package_file = scratch.path() / "welm-1.1.0";
    test::write_file(package_file, package);
    // Signs with a comment naming 1.1.0 and this platform, which the install checks against the
    // offer and the running version.
    signature = key.sign(package_file, signed_as("1.1.0"));
    ASSERT_FALSE(signature.empty());
    client = test_client();
  }

  void TearDown() override {
    // Puts TMPDIR back, or removes it if there was none, so later tests in the process see the
    // environment as before.
    if (old_tmpdir) {
      ::setenv("TMPDIR", old_tmpdir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // Serves the package whole, in chunks without a size, flipped, and the feed.
  void start_server() {
    auto& routes = server.routes();
    routes.Get("/welm", [this](const httplib::Request&, httplib::Response& res) {
      // Each package route counts its requests, so tests can show that a refusal came before any
      // download.
      ++package_requests;
      res.set_content(package, "application/octet-stream");
    });
    routes.Get("/welm-chunked", [this](const httplib::Request&, httplib::Response& res) {
      ++package_requests;
      // Sends 333-byte pieces with no content length. The fourth and last piece is 1000 − 999 = 1
      // byte, and done is signalled once offset reaches the size.
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (offset >= package.size()) {
          sink.done();
        } else {
          sink.write(package.data() + offset, std::min<size_t>(333, package.size() - offset));
        }
        return true;
      });
    });
    routes.Get("/welm-flipped", [this](const httplib::Request&, httplib::Response& res) {
      ++package_requests;
      std::string flipped = package;
      // Flips the lowest bit of byte 500. The size stays the same but the signature no longer
      // matches.
      flipped[500] ^= 0x01;
      res.set_content(flipped, "application/octet-stream");
    });
    routes.Get("/readme", [this](const httplib::Request&, httplib::Response& res) {
      ++package_requests;
      // Serves the readme file a test writes into the scratch folder, counted like a package
      // download.
      res.set_content(test::read_file(scratch.path() / "readme"), "text/plain");
    });
    routes.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(feed_mutex);
      res.set_content(feed_body, "application/json");
    });
    test::route_hostless_redirects(routes);
    server.start();
  }

  UpdateOffer offer_at(const std::string& path, const std::string& signature_text) const {
    // Offers version 1.1.0 at path on this test's server, with an empty date and the given
    // signature text.
    return {"1.1.0", "Neu", "", server.url(path), signature_text};
  }

  // The trusted comment of a release signed as `version` for this platform.
  static std::string signed_as(const std::string& version) {
    // Fields are separated by tabs, as in minisign's own trusted comment. The install reads
    // version and platform from them.
    return "timestamp:1740000000\tversion:" + version + "\tplatform:" + std::string(update_platform_key()) +
           "\tfile:welm-" + version;
  }

  // Clears events so they hold only this call's progress. The running version is 1.0.0, and each
  // event is stored as the page receives it.
  Result<Installed, std::string> install(const UpdateOffer& offer, const std::string& public_key) {
    events.clear();
    return download_and_install(*client, offer, public_key, "1.0.0", target, [this](const ProgressEvent& event) {
      events.push_back(event.to_json());
    });
  }

  // The target still holds the old program, and no file was left anywhere.
  void expect_nothing_changed(const std::string& label) {
    EXPECT_EQ(test::read_file(target), old_program) << label;
    // The bin folder must hold only the program, with no temporary or backup file beside it.
    EXPECT_EQ(names_in(bin), std::vector<std::string>{"welm"}) << label;
    EXPECT_TRUE(names_in(temp).empty()) << label;
  }

  ScratchFolder scratch;
  KeyPair key;
  KeyPair other;
  std::filesystem::path temp;
  std::optional<std::string> old_tmpdir;
  std::filesystem::path bin;
  std::filesystem::path target;
  std::string old_program;
  std::string package;
  std::filesystem::path package_file;
  std::string signature;
  // What the handlers touch comes before the server, so it outlives the server's threads.
  std::atomic<int> package_requests{0};
  std::mutex feed_mutex;
  std::string feed_body;
  std::vector<json> events;
  LocalServer server;
  std::shared_ptr<const HttpClient> client;  // after the server: its connections close first
};

// Progress events as the page gets them: Started first, Finished last, the
// pieces in between adding up to the package.
void expect_progress(const std::vector<json>& events, const json& started_data, size_t total) {
  // At least Started, one Progress and Finished.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), json({{"event", "Started"}, {"data", started_data}}));
  EXPECT_EQ(events.back(), json({{"event", "Finished"}}));
  size_t sum = 0;
  // Only the events between the first and the last are checked. Each must be Progress with a
  // positive chunkLength, and together they must add up to total.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i]["event"], "Progress");
    const size_t piece = events[i]["data"]["chunkLength"].get<size_t>();
    EXPECT_GT(piece, 0u);
    sum += piece;
  }
  EXPECT_EQ(sum, total);
}

TEST_F(UpdateInstall, InstallsAVerifiedPackageWithKnownSize) {
  start_server();
  const auto installed = install(offer_at("/welm", signature), key.public_line());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(installed->version, "1.1.0");
  // The result names the resolved path of the target.
  EXPECT_EQ(installed->path, std::filesystem::canonical(target));
  EXPECT_EQ(installed->trusted_comment, signed_as("1.1.0"));
  EXPECT_EQ(test::read_file(target), package);
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, std::filesystem::perms(0755));
  EXPECT_EQ(names_in(bin), std::vector<std::string>{"welm"});
  EXPECT_TRUE(names_in(temp).empty()) << "the private download folder is removed";
  // When the server sends a size, Started carries it as contentLength.
  expect_progress(events, {{"contentLength", 1000}}, 1000);
}

TEST_F(UpdateInstall, ChunkedDownloadHasNoSizeAndStillAddsUp) {
  start_server();
  const auto installed = install(offer_at("/welm-chunked", signature), key.public_line());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(test::read_file(target), package);
  // The chunked route sends no size, so Started carries an empty object, and the pieces still add
  // up to 1000.
  expect_progress(events, json::object(), 1000);
}

TEST_F(UpdateInstall, FeedToInstalledProgram) {
  // The feed carries the signature file base64-encoded and the key comes as the build setting's form.
  start_server();
  {
    std::lock_guard lock(feed_mutex);
    // The feed carries the whole signature file base64-encoded, not its raw text.
    feed_body = feed("1.1.0", {{"linux-x86_64", {{"url", server.url("/welm")}, {"signature", base64(signature)}}}}).dump();
  }
  const auto offer = check_for_update(*client, server.url("/latest.json"), "1.0.0", std::string(update_platform_key()));
  ASSERT_TRUE(offer && offer->has_value());
  // The key is given as the whole public key file, base64-encoded, and not as its key line.
  const auto installed = install(**offer, base64(key.public_file_text()));
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(test::read_file(target), package);

  // A legacy signature (the file itself signed) is accepted too.
  test::write_file(target, old_program);
  // Restores the old program first, so the second install visibly replaces it. The true flag makes
  // minisign sign in legacy mode.
  const auto legacy = install(offer_at("/welm", key.sign(package_file, "version:1.1.0", true)), key.public_line());
  ASSERT_TRUE(legacy) << legacy.error();
  EXPECT_EQ(test::read_file(target), package);
}

TEST_F(UpdateInstall, ReplacesTheFileALinkNamesAndKeepsTheLink) {
  start_server();
  const auto link = scratch.path() / "welm-link";
  std::filesystem::create_symlink(target, link);
  // The target is the link, and no progress callback is given.
  const auto installed =
      download_and_install(*client, offer_at("/welm", signature), key.public_line(), "1.0.0", link, nullptr);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::read_file(target), package);
}

TEST_F(UpdateInstall, RefusedPackagesInstallNothing) {
  start_server();
  std::string tampered_comment = signature;
  // Changes the trusted comment inside the signature text. Each replaced length equals its field's
  // length (20 and 13), so the rest of the file keeps its place.
  tampered_comment.replace(tampered_comment.find("timestamp:1740000000"), 20, "timestamp:1999999999");
  std::string tampered_version = signature;
  tampered_version.replace(tampered_version.find("version:1.1.0"), 13, "version:1.1.1");
  test::write_file(scratch.path() / "readme", "Kein Programm, aber richtig signiert.");
  // The readme is signed by the right key with version 1.1.0, so it passes the signature checks
  // and is refused only because it is not a program.
  const std::string readme_signature = key.sign(scratch.path() / "readme", "version:1.1.0 file:readme");

  struct Case {
    const char* label;
    UpdateOffer offer;
    std::string public_key;
    std::string expected;
  };
  const Case cases[] = {
      {"flipped byte", offer_at("/welm-flipped", signature), key.public_line(), bad_signature},
      {"signed with another key", offer_at("/welm", other.sign(package_file, "x")), key.public_line(), bad_signature},
      {"tampered trusted comment", offer_at("/welm", tampered_comment), key.public_line(), bad_signature},
      {"tampered signed version", {"1.1.1", "", "", server.url("/welm"), tampered_version}, key.public_line(),
       bad_signature},
      {"no signature", offer_at("/welm", ""), key.public_line(), bad_signature},
      {"garbage signature", offer_at("/welm", "keine Signatur"), key.public_line(), bad_signature},
      {"signed file that is no program", offer_at("/readme", readme_signature), key.public_line(),
       "Update-Paket ist kein Linux-Programm – nichts installiert"},
      {"package missing", offer_at("/missing", signature), key.public_line(),
       "Update konnte nicht geladen werden: Server antwortet mit Fehler 404"},
      {"server gone", {"1.1.0", "", "", closed_url("/welm"), signature}, key.public_line(),
       "Update konnte nicht geladen werden: Server nicht erreichbar"},
      {"redirect to a Location without a host", offer_at(test::hostless_path(0), signature), key.public_line(),
       "Update konnte nicht geladen werden: Server nicht erreichbar"},
      {"plain http elsewhere", {"1.1.0", "", "", "http://welm.pemko.de/welm", signature}, key.public_line(),
       "Update-Adresse nicht erlaubt: nur HTTPS"},
      {"no compiled key", offer_at("/welm", signature), "", "Update-Schlüssel des Programms ungültig – nichts installiert"},
  };
  for (const auto& c : cases) {
    // Every refusal must return an error and leave the target, bin and temp folders as they were.
    const auto result = install(c.offer, c.public_key);
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(result.error(), c.expected) << c.label;
    expect_nothing_changed(c.label);
  }
}

TEST_F(UpdateInstall, APackageSignedAsAnotherReleaseIsRefusedBeforeDownloading) {
  // The feed is not signed: whoever controls it can offer an older, properly
  // signed package under a newer version. Its signature tells the truth.
  start_server();
  // The platform key fills in the expected text of the another-platform case.
  const std::string platform(update_platform_key());
  struct Case {
    const char* label;
    std::string offered;
    std::string comment;
    std::string expected;
  };
  const Case cases[] = {
      {"older release offered as newer", "1.1.0", signed_as("1.0.0"),
       "Signierte Version 1.0.0 ist nicht die angebotene 1.1.0 – nichts installiert"},
      {"the running release offered again", "1.0.0", signed_as("1.0.0"),
       "Signierte Version 1.0.0 ist nicht neuer als 1.0.0 – nichts installiert"},
      {"an older release offered as itself", "0.9.0", signed_as("0.9.0"),
       "Signierte Version 0.9.0 ist nicht neuer als 1.0.0 – nichts installiert"},
      {"minisign's default comment names no version", "1.1.0", "timestamp:1740000000\tfile:welm-1.1.0",
       "Signatur nennt keine Version des Updates – nichts installiert"},
      {"version named twice", "1.1.0", "version:1.1.0 version:1.0.0",
       "Signatur nennt keine Version des Updates – nichts installiert"},
      {"another platform", "1.1.0", "version:1.1.0 platform:windows-x86_64 file:welm-setup.exe",
       "Update-Paket ist für windows-x86_64, nicht für " + platform + " – nichts installiert"},
  };
  for (const auto& c : cases) {
    // Each case signs the same package file with its own comment. Minisign writes the same
    // .minisig file each time.
    const std::string signature_text = key.sign(package_file, c.comment);
    ASSERT_FALSE(signature_text.empty()) << c.label;
    const auto result = install({c.offered, "", "", server.url("/welm"), signature_text}, key.public_line());
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(result.error(), c.expected) << c.label;
    // No progress events means the refusal came before Started. The request count checked below
    // shows the package was never fetched.
    EXPECT_TRUE(events.empty()) << c.label;
    expect_nothing_changed(c.label);
  }
  EXPECT_EQ(package_requests, 0);

  // Spaces or tabs between the fields, in any order, a platform or none: all vouch for 1.1.0.
  for (const std::string& comment : {std::string("version:1.1.0"), "file:welm-1.1.0  platform:" + platform + " version:1.1.0"}) {
    // Restores the old program before each install, so each success must replace it again.
    test::write_file(target, old_program);
    const auto installed = install(offer_at("/welm", key.sign(package_file, comment)), key.public_line());
    ASSERT_TRUE(installed) << comment << ": " << installed.error();
    EXPECT_EQ(test::read_file(target), package) << comment;
  }
}

TEST_F(UpdateInstall, RedirectToPlainHttpElsewhereIsRefused) {
  // Another loopback address stands for a foreign host reached over plain HTTP.
  httplib::Server elsewhere;
  elsewhere.Get("/welm", [this](const httplib::Request&, httplib::Response& res) {
    ++package_requests;
    res.set_content(package, "application/octet-stream");
  });
  const int port = elsewhere.bind_to_any_port("127.0.0.2");
  ASSERT_GT(port, 0);
  // Serves on its own thread. The loop that follows waits until it runs, so the redirect never
  // points at a server not yet listening.
  std::thread serving([&] { elsewhere.listen_after_bind(); });
  while (!elsewhere.is_running()) std::this_thread::yield();
  // The route is added before start_server starts the server.
  server.routes().Get("/moved", [port](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://127.0.0.2:" + std::to_string(port) + "/welm");
  });
  start_server();

  const auto result = install(offer_at("/moved", signature), key.public_line());
  // The foreign server is stopped and joined before the checks, so a failed assertion cannot leave
  // its thread running.
  elsewhere.stop();
  serving.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Update-Adresse nicht erlaubt: nur HTTPS");
  EXPECT_TRUE(events.empty()) << "refused at the head, before Started";
  expect_nothing_changed("redirect");
}

// Root may write anywhere, so as root this case runs again in a copy of the
// test program under the user nobody; answers that run's exit code.
int rerun_as_nobody(const ScratchFolder& folder) {
  const auto copy = folder.path() / "platform_tests";
  // /proc/self/exe is the running test program. The copy and its folder are made readable and
  // executable so that nobody can run it.
  std::filesystem::copy_file("/proc/self/exe", copy);
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(copy, std::filesystem::perms(0755));
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Limits the copy to the test now running, named by suite and test name.
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // A small fixed environment, so the child inherits nothing from root's environment.
  std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "TMPDIR=/tmp", "LANG=C.UTF-8"};
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = copy.string();
  std::vector<char*> argv = {program.data(), const_cast<char*>(filter.c_str()), nullptr};

  const pid_t child = ::fork();
  if (child == 0) {
    // Drops the supplementary groups, then the group ids, then the user ids, in that order: once
    // the user ids are dropped, the group ids can no longer be changed. If any step fails or
    // execve returns, the child exits with 127.
    const gid_t nobody_group = 65534;
    if (::setgroups(1, &nobody_group) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0) {
      ::execve(argv[0], argv.data(), envp.data());
    }
    ::_exit(127);
  }
  int status = 0;
  // A failed fork, a failed wait or a child that did not exit normally all give -1.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(UpdateInstall, TargetTheUserCannotWriteIsRefusedBeforeDownloading) {
  if (::geteuid() == 0) {
    ScratchFolder copy_folder("/tmp");  // not below this test's own private folders
    EXPECT_EQ(rerun_as_nobody(copy_folder), 0) << "the same test as the user nobody failed";
    return;
  }
  start_server();
  struct Case {
    const char* label;
    std::filesystem::path locked;
    std::filesystem::perms mode;
  };
  // Each case takes write permission from either the folder or the file, then restores the earlier
  // mode right after the install so the checks and cleanup can write again.
  const Case cases[] = {{"read-only folder", bin, std::filesystem::perms(0555)},
                        {"read-only file", target, std::filesystem::perms(0555)}};
  for (const auto& c : cases) {
    const auto before = std::filesystem::status(c.locked).permissions();
    std::filesystem::permissions(c.locked, c.mode);
    const auto result = install(offer_at("/welm", signature), key.public_line());
    std::filesystem::permissions(c.locked, before);
    ASSERT_FALSE(result) << c.label;
    // The error names the resolved path of the target, whichever of the two was locked.
    EXPECT_EQ(result.error(), "Update kann nicht installiert werden: keine Schreibrechte für " +
                                  std::filesystem::canonical(target).string())
        << c.label;
    EXPECT_TRUE(events.empty()) << c.label;
    expect_nothing_changed(c.label);
  }
  // Neither case downloaded the package, so the write check happens before any request.
  EXPECT_EQ(package_requests, 0) << "nothing is downloaded that could not be installed";
}

}  // namespace
}  // namespace welm
