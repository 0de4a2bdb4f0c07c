/*
 * Tests the audit_sites command, run through the dispatcher against a local HTTP server. It checks
 * that at most eight sites are fetched at once and that each site is reported as an "audit" event
 * the moment it is done. It also checks that every entry is counted in the answer, including
 * duplicates, empty entries and entries that are not links, and that a missing or mistyped list
 * gets only an error answer. WaitableResponder counts emitted events so a test can block until the
 * page has seen them. HeldSites parks each server request until the test releases it, and records
 * the arrival order and the peak number of requests in flight.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include "audit/audit_command.h"
#include "commands/dispatcher.h"
#include "support/local_server.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

using nlohmann::json;
using test::CallFixture;
using test::Delivery;

// Parses each event delivery and expects every event to be named "audit"; answers are skipped.
std::vector<json> events_of(const test::RecordingResponder& out) {
  std::vector<json> events;
  for (const auto& d : out.deliveries()) {
    if (d.kind == Delivery::Kind::event) {
      EXPECT_EQ(d.name, "audit");
      events.push_back(json::parse(d.json));
    }
  }
  return events;
}

// Called from server handler threads, to note how many events the page had seen when a request
// arrived.
size_t event_count(const test::RecordingResponder& out) {
  const auto all = out.deliveries();
  return static_cast<size_t>(
      std::count_if(all.begin(), all.end(), [](const Delivery& d) { return d.kind == Delivery::Kind::event; }));
}

// Lets the test wait for the page to have seen a number of events.
class WaitableResponder : public test::RecordingResponder {
 public:
  // The delivery is recorded before the count rises, so a waiter that wakes finds it among the
  // deliveries.
  void emit(std::string event, std::string payload_json) override {
    test::RecordingResponder::emit(std::move(event), std::move(payload_json));
    std::lock_guard lock(mutex_);
    ++events_;
    changed_.notify_all();
  }
  void wait_for_events(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return events_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t events_ = 0;
};

class AuditCommandTest : public ::testing::Test {
 protected:
  AuditCommandTest() {
    fx_.out = responder_;
    // The test assumes the client can be built; value() throws otherwise.
    fx_.state->site_client = HttpClient::build(site_client_settings()).value();
    // More server threads than slots, so that a ninth request would be seen at once.
    server_.routes().new_task_queue = [] { return new httplib::ThreadPool(32); };
  }

  // Runs the command as the dispatcher does and waits for its answer.
  void run(json urls) {
    ASSERT_TRUE(dispatch_command(fx_.make("audit_sites", {{"urls", std::move(urls)}})));
    ASSERT_TRUE(fx_.out->wait_for_answer(60));
  }

  test::LocalServer server_;  // outlives the client, whose idle connections it would wait for
  // The constructor makes fx_.out this same object, so the command's events reach the counter.
  std::shared_ptr<WaitableResponder> responder_ = std::make_shared<WaitableResponder>();
  CallFixture fx_;
};

// Each request is held at the server until the test lets it go.
struct HeldSites {
  std::mutex mutex;
  std::condition_variable changed;
  struct Arrival {
    int site;
    size_t events_before;  // events the page had seen when the request arrived
  };
  std::vector<Arrival> arrivals;
  std::set<int> released;
  int in_flight = 0;
  int most_in_flight = 0;

  // Records the arrival and the peak, then blocks this server thread until the test releases the
  // site; in_flight drops only after release.
  void handle(int site, size_t events_before) {
    std::unique_lock lock(mutex);
    arrivals.push_back({site, events_before});
    most_in_flight = std::max(most_in_flight, ++in_flight);
    changed.notify_all();
    changed.wait(lock, [&] { return released.count(site) > 0; });
    --in_flight;
  }
  void wait_for_arrivals(size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return arrivals.size() >= count; });
  }
  void release(int site) {
    std::lock_guard lock(mutex);
    released.insert(site);
    changed.notify_all();
  }
};

// Twenty sites behind eight slots. Each step releases the held request that arrived last, then
// waits for its event before the next step checks arrivals.
TEST_F(AuditCommandTest, AtMostEightInFlightAndEachReportedWhenDone) {
  HeldSites held;
  server_.routes().Get(R"(/site/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    held.handle(std::stoi(req.matches[1]), event_count(*fx_.out));
    res.set_content(R"(<meta name="viewport" content="x">)", "text/html");
  });
  server_.start();

  std::vector<std::string> urls;
  for (int i = 0; i < 20; ++i) urls.push_back(server_.url("/site/" + std::to_string(i)));
  ASSERT_TRUE(dispatch_command(fx_.make("audit_sites", {{"urls", urls}})));

  // Let one site go at a time, always the one that arrived last, so that
  // sites finish out of list order.
  std::vector<int> finish_order;
  for (size_t step = 0; step < 20; ++step) {
    // Step 0 waits for the first eight; after one release and its event, step 1 waits for nine,
    // and so on up to twenty.
    held.wait_for_arrivals(std::min<size_t>(8 + step, 20));
    int last_held = -1;
    {
      std::lock_guard lock(held.mutex);
      for (auto it = held.arrivals.rbegin(); it != held.arrivals.rend(); ++it) {
        if (!held.released.count(it->site)) {
          last_held = it->site;
          break;
        }
      }
    }
    ASSERT_GE(last_held, 0);
    finish_order.push_back(last_held);
    held.release(last_held);
    responder_->wait_for_events(step + 1);
  }
  ASSERT_TRUE(fx_.out->wait_for_answer(60));

  // The peak is exactly eight, so the slots were both filled and never exceeded.
  EXPECT_EQ(held.most_in_flight, 8);
  ASSERT_EQ(held.arrivals.size(), 20u);
  std::set<int> first_eight;
  for (size_t k = 0; k < 8; ++k) first_eight.insert(held.arrivals[k].site);
  EXPECT_EQ(first_eight, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (size_t k = 8; k < 20; ++k) {
    EXPECT_EQ(held.arrivals[k].site, static_cast<int>(k)) << "admitted in list order";
    // Request k may only arrive after k-7 events; for example, request 8 needs at least one
    // finished site.
    EXPECT_GE(held.arrivals[k].events_before, k - 7) << "request " << k << " before a slot was reported free";
  }

  const auto deliveries = fx_.out->deliveries();
  // Twenty events plus the one answer, which carries the count.
  ASSERT_EQ(deliveries.size(), 21u);
  EXPECT_EQ(deliveries.back().kind, Delivery::Kind::answer_ok);
  EXPECT_EQ(deliveries.back().json, "20");
  const auto events = events_of(*fx_.out);
  ASSERT_EQ(events.size(), 20u);
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(events[i]["url"], urls[static_cast<size_t>(finish_order[i])]) << "reported the moment it was done";
  }
  // The exact first payload, with keys in the order url, score, reasons.
  EXPECT_EQ(deliveries.front().json,
            R"({"url":")" + urls[static_cast<size_t>(finish_order[0])] +
                R"j(","score":30,"reasons":["Keine Verschlüsselung (kein https)"]})j");
}

TEST_F(AuditCommandTest, EveryEntryAsPassedAndCountedEvenWhenDuplicated) {
  server_.routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page"); });
  server_.routes().Get("/page", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<p>Hallo</p>", "text/html");
  });
  server_.start();
  const std::string moved = server_.url("/moved");
  // Leading space, upper-case scheme and a dot-dot path; the event must still carry the entry
  // exactly as passed.
  const std::string shouted = " HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/PAGE/../page";
  run({moved, moved, shouted, "", "kein link"});

  EXPECT_EQ(fx_.out->answer_json(), "5");
  auto events = events_of(*fx_.out);
  ASSERT_EQ(events.size(), 5u);
  std::multiset<std::string> urls;
  for (const auto& event : events) {
    urls.insert(event["url"].get<std::string>());
    const bool fetched = event["url"] == moved || event["url"] == shouted;
    // The two fetchable entries are expected to score 65; the empty and non-link entries score 90
    // with the unreachable reason.
    EXPECT_EQ(event["score"], fetched ? 65 : 90) << event.dump();
    if (!fetched) {
      EXPECT_EQ(event["reasons"], json({"Website nicht erreichbar"}));
    }
  }
  // A multiset, because events arrive in finish order and "moved" appears twice.
  EXPECT_EQ(urls, (std::multiset<std::string>{moved, moved, shouted, "", "kein link"}));
}

TEST_F(AuditCommandTest, EmptyListAnswersZeroWithoutEvents) {
  run(json::array());
  EXPECT_EQ(fx_.out->answer_json(), "0");
  EXPECT_TRUE(events_of(*fx_.out).empty());
}

TEST_F(AuditCommandTest, UnreachableSitesStillCount) {
  // Port 1 and a .invalid host both fail to connect, yet each still yields an event and counts.
  run({"http://127.0.0.1:1/", "https://laden.invalid/"});
  EXPECT_EQ(fx_.out->answer_json(), "2");
  EXPECT_EQ(events_of(*fx_.out).size(), 2u);
}

TEST_F(AuditCommandTest, MissingOrMistypedListIsRejectedWithoutEvents) {
  // The error texts must match the dispatcher's messages exactly.
  const struct {
    json args;
    std::string text;
  } cases[] = {
      {json::object(), "invalid args `urls` for command `audit_sites`: command audit_sites missing required key urls"},
      {{{"urls", "http://a.de"}},
       "invalid args `urls` for command `audit_sites`: invalid type: string \"http://a.de\", expected a sequence"},
  };
  for (const auto& c : cases) {
    // A fresh fixture per case, so each answer and delivery count stands alone; it shares the
    // already built site client.
    CallFixture fx;
    fx.state->site_client = fx_.state->site_client;
    ASSERT_TRUE(dispatch_command(fx.make("audit_sites", c.args)));
    ASSERT_TRUE(fx.out->wait_for_answer(10));
    EXPECT_FALSE(fx.out->answer_ok());
    EXPECT_EQ(fx.out->answer_json(), json(c.text).dump());
    // The error answer is the only delivery: no events.
    EXPECT_EQ(fx.out->deliveries().size(), 1u);
  }
}

}  // namespace
}  // namespace welm
