// Audit scoring of a fetched page. Input: the final URL on the first line,
// "<status> <seconds>" on the second, the body after it. Every verdict has a
// score of at most 95 and one to six readable reasons.
#include <charconv>
#include <cmath>
#include <string>

#include "audit/audit_rules.h"
#include "fuzz_support.h"
#include "lib/unicode_text.h"
#include "lib/url.h"

namespace {

// The status and load time as a fetch reports them: a three-digit status and
// a measured time; anything else reads as a quick 200.
void read_status_line(std::string_view line, welm::FetchedPage& page) {
  page.status = 200;
  page.elapsed_seconds = 0.5;
  const auto [status_text, seconds_text] = welm::fuzz::split_once(line, " ");
  int status = 0;
  const auto read = std::from_chars(status_text.data(), status_text.data() + status_text.size(), status);
  if (read.ec == std::errc() && status >= 100 && status <= 599) page.status = status;
  double seconds = 0;
  const auto timed = std::from_chars(seconds_text.data(), seconds_text.data() + seconds_text.size(), seconds);
  if (timed.ec == std::errc() && std::isfinite(seconds) && seconds >= 0 && seconds <= 3600) {
    page.elapsed_seconds = seconds;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [final_url, after_url] = welm::fuzz::split_once(welm::fuzz::input_text(data, size), "\n");
  const auto [status_line, body] = welm::fuzz::split_once(after_url, "\n");

  welm::FetchedPage page;
  const auto url = welm::parse_url(final_url);
  page.https = url && url->scheme == "https";
  page.host = welm::audit_host_of(final_url);
  read_status_line(status_line, page);
  page.text = welm::decode_utf8_lossy(body.substr(0, welm::max_audit_body));

  const welm::SiteVerdict verdict = welm::judge_fetched_page(page, 2025);
  FUZZ_CHECK(verdict.score <= 95);
  FUZZ_CHECK(!verdict.reasons.empty() && verdict.reasons.size() <= 6);
  for (const std::string& reason : verdict.reasons) {
    FUZZ_CHECK(!reason.empty() && welm::fuzz::is_valid_utf8(reason));
  }
  (void)welm::seconds_with_comma(page.elapsed_seconds);
  return 0;
}
