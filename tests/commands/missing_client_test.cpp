#include <gtest/gtest.h>

#include <memory>

#include "commands/dispatcher.h"
#include "support/recording_responder.h"

namespace welm {
namespace {

using nlohmann::json;

// A command that reaches the outside through a client of the served state
// refuses a call when that client is missing, with one text whichever command
// it is, and sends nothing on the way.
TEST(MissingClient, EveryCommandThatNeedsOneRefusesWithTheSameText) {
  struct Case {
    const char* name;
    json args;  // enough for the command to come to its client
  };
  const Case cases[] = {
      {"search", {{"place", "Bielefeld"}, {"radius", 1000}, {"cats", {"gastro"}}}},
      {"audit_sites", {{"urls", {"https://example.de/"}}}},
      {"analyze_site", {{"url", "https://example.de/"}}},
      {"plan_route", {{"home", "Bielefeld"}, {"stops", {{52.0, 8.5}}}}},
      {"latest_release", json::object()},
  };
  const struct {
    const char* label;
    std::shared_ptr<const AppState> state;
  } states[] = {
      {"a state without clients", std::make_shared<AppState>()},
      {"no state", nullptr},
  };
  for (const auto& c : cases) {
    const CommandEntry* entry = find_command(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    for (const auto& s : states) {
      auto out = std::make_shared<test::RecordingResponder>();
      // Here and now, so that a task's answer is in before it is read.
      run_answering_once(entry->run, Call(c.name, c.args, out, s.state));
      ASSERT_EQ(out->deliveries().size(), 1u) << c.name << ", " << s.label;
      EXPECT_FALSE(out->answer_ok()) << c.name << ", " << s.label;
      EXPECT_EQ(out->answer_json(), json("Interner Fehler: kein HTTP-Client").dump()) << c.name << ", " << s.label;
    }
  }
}

}  // namespace
}  // namespace welm
