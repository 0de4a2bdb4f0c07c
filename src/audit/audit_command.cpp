#include "audit/audit_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <vector>

#include "audit/site_audit.h"
#include "lib/run_time.h"

namespace welm {

namespace {

int32_t current_local_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return 1970;
  return local.tm_year + 1900;
}

// Shared by the up to eight workers of one run; URLs are admitted in list order.
struct AuditRun {
  const Call& call;
  const HttpClient& client;
  const std::vector<std::string>& urls;
  int32_t current_year;
  std::atomic<size_t> next{0};

  void work() {
    for (size_t index = next++; index < urls.size(); index = next++) {
      const std::string& url = urls[index];
      const auto admitted = std::chrono::steady_clock::now();
      SiteVerdict verdict;
      try {
        verdict = audit_site(client, url, current_year, admitted);
      } catch (...) {
        // Out of memory or the like: the site still gets its event.
        verdict = judge_unusable_url();
      }
      try {
        call.emit("audit", audit_outcome_json(url, verdict));
      } catch (...) {
        // A lost event does not stop the run.
      }
    }
  }
};

}  // namespace

nlohmann::ordered_json audit_outcome_json(const std::string& url, const SiteVerdict& verdict) {
  nlohmann::ordered_json outcome;
  outcome["url"] = url;
  outcome["score"] = verdict.score;
  outcome["reasons"] = verdict.reasons;
  return outcome;
}

void command_audit_sites(const Call& call) {
  const auto urls = call.arg_string_list("urls");
  if (!urls) return;
  const auto client = call.http_client(&AppState::site_client);
  if (!client) return;
  AuditRun run{call, *client, *urls, current_local_year()};

  // Blocking requests, one run per slot: a hanging site holds only its own
  // slot. This task's thread takes one of the slots.
  const size_t slots = std::min(audits_in_flight, urls->size());
  run_alongside(slots > 0 ? slots - 1 : 0, [&run] { run.work(); });
  // Every emit has returned: the answer comes after the last event.
  call.resolve(nlohmann::ordered_json(urls->size()));
}

}  // namespace welm
