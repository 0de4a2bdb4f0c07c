#pragma once
// How a business website is judged: a score from 0 to 95, the chance that the
// business needs a new site, with one to six German reasons, strongest first.
// Pure rules on what the fetch brought back; fetching is in site_audit.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/http_client.h"

namespace welm {

struct SiteVerdict {
  uint8_t score = 0;
  std::vector<std::string> reasons;
};

// What a request that got an answer brought back.
struct FetchedPage {
  bool https = false;
  std::string host;  // final host without leading "www."
  int status = 0;
  double elapsed_seconds = 0;
  std::string text;  // the body decoded as UTF-8 (lossy)
};

// Bodies are read only this far (the chunk that crosses it stays whole).
inline constexpr size_t max_audit_body = 1'500'000;
// Pages this long or longer are never taken for parked ones.
inline constexpr size_t parked_text_limit = 60'000;

// The final URL's host as the rules compare it: lower-case, every leading
// "www." removed; empty when the URL has no host.
std::string audit_host_of(std::string_view final_url);

// The verdict on a request that got no response head. `total_timeout` is the
// client's, shown in whole seconds in the time-out reason.
SiteVerdict judge_transport_failure(const TransportError& error, std::chrono::milliseconds total_timeout);

// A URL text that cannot even be sent: no URL, no host, not http(s).
SiteVerdict judge_unusable_url();

// The verdict on a fetched page; copyright years are compared with `current_year`.
SiteVerdict judge_fetched_page(const FetchedPage& page, int32_t current_year);

// "4,0" for 4.04: one decimal with a decimal comma.
std::string seconds_with_comma(double seconds);

}  // namespace welm
