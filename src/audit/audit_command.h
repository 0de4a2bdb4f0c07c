#pragma once
// `audit_sites`: audits a list of websites, at most eight at a time, and
// reports each one to the page as the event "audit" the moment it is done.
#include <string>

#include <nlohmann/json.hpp>

#include "audit/audit_rules.h"
#include "lib/call.h"

namespace welm {

inline constexpr size_t audits_in_flight = 8;

// The event's payload: {url, score, reasons}, `url` exactly as passed.
nlohmann::ordered_json audit_outcome_json(const std::string& url, const SiteVerdict& verdict);

// Answers the number of URLs once every event has been sent.
void command_audit_sites(const Call& call);

}  // namespace welm
