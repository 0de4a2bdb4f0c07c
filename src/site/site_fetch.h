#pragma once
// One GET on a business website, its body read up to a cap and decoded.
#include <cstddef>
#include <optional>
#include <string>

#include "lib/http_client.h"
#include "lib/result.h"

namespace welm::site {

// What a body larger than the cap becomes.
enum class Oversize {
  unreadable,  // no text at all
  cut,         // the text of its first bytes
};

struct BodyLimits {
  size_t max_bytes;
  Oversize oversize;
  bool success_only;  // read the body of a 2xx answer only
};

struct SiteResponse {
  int status = 0;
  // The decoded body; none when it was not read or could not be read.
  std::optional<std::string> text;
};

// Only http and https addresses are fetched; fails when no head arrived.
Result<SiteResponse, TransportError> fetch_site_text(const HttpClient& client, const std::string& address,
                                                     BodyLimits limits);

}  // namespace welm::site
