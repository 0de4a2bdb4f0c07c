/*
 * Drives the shell operations the page may ask for against a fake desktop and checks each answer.
 * Each run passes an op name and its message to ShellOperations together with a FakeReply. Answers
 * and the fake desktop's calls land in one shared CallLog, so a test compares a single ordered
 * list. The fake desktop's results can be set to fail, and its reveal callbacks are kept so that a
 * test can complete them one at a time. The update operations get a local release host that serves
 * a feed and a package signed with a key made at test time.
 */
#include "shell/shell_operations.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "lib/store.h"
#include "shell/bridge_script.h"
#include "shell/fake_platform.h"
#include "shell/signing_tools.h"
#include "shell/updater.h"
#include "support/local_server.h"

namespace welm {
namespace {

using nlohmann::json;
using test::CallLog;
using test::Delivery;
using test::FakeDesktop;
using test::FakeReply;

class ShellOperationsTest : public ::testing::Test {
 protected:
  // This version is what app.getVersion answers, and the update check reports it back as
  // currentVersion.
  ShellOperationsTest() { context_.version = "2.3.4"; }

  // Runs `message` as admitted from the page; its answers and the desktop's calls go to the log.
  std::shared_ptr<FakeReply> run(const json& message) {
    auto reply = std::make_shared<FakeReply>(log_);
    // A message without an "op" field is run under the empty name.
    operations_.run(message.value("op", ""), message, reply);
    return reply;
  }

  CallLog log_;
  AppContext context_;
  FakeDesktop desktop_{log_};
  // Posting a task to this writer before an operation shows whether the operation waits for queued
  // writes.
  DataFileWriter writer_{&store_document};
  // Members are built in declaration order, so the log, context, desktop and writer all exist
  // before ShellOperations takes them.
  ShellOperations operations_{context_, desktop_, writer_};
};

TEST_F(ShellOperationsTest, AnswersFromTheArgumentsAndTheDesktopsCalls) {
  struct Case {
    json message;
    CallLog log;
  };
  // Builds the expected log line for a refusal. The text is escaped as a JSON string and wrapped
  // in an err object, so "url fehlt" becomes answer {"err":"url fehlt"}.
  const auto refused = [](const std::string& text) { return "answer {\"err\":" + json(text).dump() + "}"; };
  const std::string done = "answer {\"ok\":null}";
  const Case cases[] = {
      {{{"op", "app.getVersion"}}, {"answer {\"ok\":\"2.3.4\"}"}},
      {{{"op", "opener.openUrl"}, {"url", "https://example.de/a?b"}}, {"open https://example.de/a?b", done}},
      {{{"op", "opener.openUrl"}, {"url", "mailto:info@example.de"}}, {"open mailto:info@example.de", done}},
      {{{"op", "opener.openUrl"}, {"url", "tel:+49521123"}}, {"open tel:+49521123", done}},
      // Outside the opener's scope nothing reaches the desktop.
      {{{"op", "opener.openUrl"}, {"url", "file:///etc/hostname"}},
       {refused("Not allowed to open url file:///etc/hostname")}},
      {{{"op", "opener.openUrl"}, {"url", "HTTPS://example.de/"}},
       {refused("Not allowed to open url HTTPS://example.de/")}},
      {{{"op", "opener.openUrl"}}, {refused("url fehlt")}},
      {{{"op", "opener.openUrl"}, {"url", 3}}, {refused("url fehlt")}},
      {{{"op", "opener.revealItemInDir"}}, {refused("Pfad fehlt")}},
      {{{"op", "opener.revealItemInDir"}, {"paths", json::array()}}, {refused("Pfad fehlt")}},
      {{{"op", "opener.revealItemInDir"}, {"paths", "/tmp/a.csv"}}, {refused("Pfad fehlt")}},
      {{{"op", "opener.revealItemInDir"}, {"paths", {"/tmp/a.csv", 3}}}, {refused("Pfad fehlt")}},
      {{{"op", "opener.revealItemInDir"}, {"paths", {"leads.csv"}}}, {refused("Pfad muss absolut sein")}},
      {{{"op", "opener.revealItemInDir"}, {"paths", {"/tmp/a.csv"}}}, {"reveal /tmp/a.csv"}},
      {{{"op", "process.relaunch"}}, {"spawn", done, "exit"}},
      // Without the served state there is no client to ask.
      {{{"op", "updater.check"}}, {refused("Update-Server nicht erreichbar")}},
      {{{"op", "updater.downloadAndInstall"}}, {refused("Kanal fehlt")}},
      {{{"op", "updater.downloadAndInstall"}, {"channel", 1}}, {refused("Kanal fehlt")}},
      {{{"op", "updater.downloadAndInstall"}, {"channel", "updater-progress-1"}}, {refused("Kein Update verfügbar")}},
      {{{"op", "process.exit"}}, {refused("process.exit not allowed")}},
  };
  for (const auto& c : cases) {
    // All cases share one log, so it is cleared first and each case's expectation is then its
    // whole log.
    log_.clear();
    run(c.message);
    EXPECT_EQ(log_, c.log) << c.message.dump();
  }
}

TEST_F(ShellOperationsTest, ADesktopThatFailsGivesTheAnswer) {
  // Both desktop calls are set to fail, so each answer carries the desktop's own error text.
  desktop_.opened = fail(std::string("Kein Programm für https"));
  desktop_.spawned = fail(std::string("Neustart fehlgeschlagen"));
  run({{"op", "opener.openUrl"}, {"url", "https://example.de/"}});
  run({{"op", "process.relaunch"}});
  // A restart that did not start keeps this copy running.
  EXPECT_EQ(log_, CallLog({"open https://example.de/", "answer {\"err\":\"Kein Programm für https\"}", "spawn",
                           "answer {\"err\":\"Neustart fehlgeschlagen\"}"}));
}

TEST_F(ShellOperationsTest, PathsAreRevealedOneAfterAnotherAndAnsweredOnce) {
  run({{"op", "opener.revealItemInDir"}, {"paths", {"/tmp/a.csv", "/tmp/b.csv", "c.csv"}}});
  EXPECT_EQ(log_, CallLog({"reveal /tmp/a.csv"}));
  // The first reveal stays pending until its callback is called. Only then is the second path
  // revealed, so reveals run one after another.
  desktop_.reveals.front()(Nothing{});
  EXPECT_EQ(log_, CallLog({"reveal /tmp/a.csv", "reveal /tmp/b.csv"}));
  // Completing the second reveal reaches c.csv, a relative path, so the request answers once with
  // that refusal and c.csv is never revealed.
  desktop_.reveals.back()(Nothing{});
  EXPECT_EQ(log_.back(), "answer {\"err\":\"Pfad muss absolut sein\"}");

  log_.clear();
  desktop_.reveals.clear();
  run({{"op", "opener.revealItemInDir"}, {"paths", {"/tmp/a.csv", "/tmp/b.csv"}}});
  // A failing reveal ends the request at once: /tmp/b.csv is never revealed, and the desktop's
  // error becomes the only answer.
  desktop_.reveals.front()(fail(std::string("Ungültiger Pfad")));
  EXPECT_EQ(log_, CallLog({"reveal /tmp/a.csv", "answer {\"err\":\"Ungültiger Pfad\"}"}));
}

TEST_F(ShellOperationsTest, ARestartStartsOnlyOnceTheSavesSentBeforeAreWritten) {
  // This task is queued on the writer before the relaunch, and the expected log puts written ahead
  // of spawn.
  writer_.post([this] { log_.push_back("written"); });
  run({{"op", "process.relaunch"}});
  EXPECT_EQ(log_, CallLog({"written", "spawn", "answer {\"ok\":null}", "exit"}));
}

// Every operation the bridge the window injects sends is one of the table.
TEST(ShellOperationTable, ServesEveryOperationTheBridgeSends) {
  const std::string script = bridge_script();
  // Captures the quoted first argument of each shellOp call. The count checked below stops a
  // pattern that matches nothing from passing silently.
  const std::regex sent(R"(shellOp\('([^']*)')");
  int found = 0;
  for (auto it = std::sregex_iterator(script.begin(), script.end(), sent); it != std::sregex_iterator(); ++it) {
    ++found;
    EXPECT_TRUE(is_shell_operation((*it)[1].str())) << (*it)[1];
  }
  EXPECT_GT(found, 0) << "the bridge sends its operations through shellOp('name', …)";
}

// A local release host: its feed and a package signed with a key made here.
// It outlives the operations, so that their clients' connections close first.
struct ReleaseHost {
  // The scratch folder holds the key files, the signed package file and the fake program.
  test::ScratchFolder scratch_;
  test::KeyPair key_;
  std::string package_;
  // Guards feed_, which offer_feed rewrites while the server's threads may be reading it.
  std::mutex feed_mutex_;
  std::string feed_;
  // Declared last, so it is destroyed first, while the feed and package its handlers read still
  // exist.
  test::LocalServer server_;
};

// ReleaseHost is the first base, so it is built before ShellOperationsTest and its operations and
// destroyed after them.
class UpdateOperations : public ReleaseHost, public ShellOperationsTest {
 protected:
  void SetUp() override {
    key_ = test::KeyPair::make(scratch_.path(), "release");
    ASSERT_TRUE(key_.ok()) << "the minisign tool is needed (Debian package minisign)";
    // The fake desktop gives the updater this key line and names the program file that an install
    // replaces.
    desktop_.update_key = key_.public_line();
    desktop_.program = scratch_.path() / "welm";
    // Both the running program and the package begin with the four ELF magic bytes. The install
    // below must replace the first with the second.
    test::write_file(desktop_.program, std::string("\x7f" "ELF", 4) + "the running version");
    package_ = std::string("\x7f" "ELF", 4) + std::string(996, 'p');
    test::write_file(scratch_.path() / "package", package_);
    // The trusted comment names version 9.0.0 and this platform, which the install compares with
    // the offer.
    const std::string signature = key_.sign(scratch_.path() / "package",
                                            "version:9.0.0 platform:" + std::string(update_platform_key()));
    ASSERT_FALSE(signature.empty());

    server_.routes().Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(feed_mutex_);
      res.set_content(feed_, "application/json");
    });
    server_.routes().Get("/welm", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(package_, "application/octet-stream");
    });
    server_.start();
    // The first feed offers 9.0.0, which is newer than the context's 2.3.4.
    offer_feed("9.0.0", signature);

    auto state = std::make_shared<AppState>();
    state->api_client = *HttpClient::build(api_client_settings());
    state->origins.release = server_.origin();
    // Without this served state, updater.check refuses as unreachable, as the table test above
    // shows.
    operations_.serve_app_state(state);
  }

  void offer_feed(const std::string& version, const std::string& signature) {
    const json platforms = {
        {std::string(update_platform_key()), {{"url", server_.url("/welm")}, {"signature", signature}}}};
    std::lock_guard lock(feed_mutex_);
    feed_ = json({{"version", version}, {"notes", "Neu"}, {"pub_date", "2025-03-01"}, {"platforms", platforms}}).dump();
  }

  // The answer given later, through the reply's responder.
  static std::string later_answer(const std::shared_ptr<FakeReply>& reply) {
    // Records a failure if there is no later responder or no answer arrives. An empty string then
    // keeps the caller's comparison running.
    EXPECT_TRUE(reply->later && reply->later->wait_for_answer());
    return reply->later ? reply->later->answer_json() : "";
  }
};

TEST_F(UpdateOperations, TheOfferLastCheckedIsInstalledWithItsProgressOnTheChannel) {
  const auto checked = run({{"op", "updater.check"}});
  EXPECT_EQ(json::parse(later_answer(checked)),
            json({{"version", "9.0.0"}, {"body", "Neu"}, {"date", "2025-03-01"}, {"currentVersion", "2.3.4"}}));

  const auto installed = run({{"op", "updater.downloadAndInstall"}, {"channel", "updater-progress-7"}});
  EXPECT_EQ(later_answer(installed), "null");
  // Both operations answer through their later responders, so nothing reaches the shared log.
  EXPECT_TRUE(log_.empty()) << "both answer later, from their tasks";
  EXPECT_EQ(test::read_file(desktop_.program), package_);
  const auto deliveries = installed->later->deliveries();
  ASSERT_GE(deliveries.size(), 3u);
  EXPECT_EQ(deliveries.front().name, "updater-progress-7");
  EXPECT_EQ(json::parse(deliveries.front().json)["event"], "Started");
  // The answer is the last delivery, so Finished must be the one just before it.
  EXPECT_EQ(deliveries[deliveries.size() - 2].json, R"({"event":"Finished"})");
  EXPECT_EQ(deliveries.back().kind, Delivery::Kind::answer_ok);

  // A later check that finds nothing newer leaves nothing to install.
  offer_feed("2.3.4", "c2lnbmF0dXJl");
  EXPECT_EQ(later_answer(run({{"op", "updater.check"}})), "null");
  run({{"op", "updater.downloadAndInstall"}, {"channel", "updater-progress-8"}});
  EXPECT_EQ(log_, CallLog({"answer {\"err\":\"Kein Update verfügbar\"}"}));
}

}  // namespace
}  // namespace welm
