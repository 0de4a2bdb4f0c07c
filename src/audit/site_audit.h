#pragma once
// One business website, fetched once and judged (see audit_rules).
#include <chrono>
#include <cstdint>
#include <string_view>

#include "audit/audit_rules.h"
#include "lib/http_client.h"

namespace welm {

// Never fails: an unreachable or failing site is a verdict like any other.
// The load time counts from `started` (when the run admitted the URL), so a
// caller's queueing before that does not count.
SiteVerdict audit_site(const HttpClient& client, std::string_view url_text, int32_t current_year,
                       std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now());

}  // namespace welm
