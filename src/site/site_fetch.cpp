/*
 * Fetches one address with a GET and returns its status and decoded body. The request streams
 * through two callbacks: the head callback can stop a non-2xx answer before its body and reserves
 * room from the announced length, and the chunk callback appends until max_bytes, then cuts and
 * stops. A transport failure becomes the error; a non-2xx answer under success_only, a body error
 * or an unreadable oversize returns the status without text.
 */
#include "site/site_fetch.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "lib/url.h"
#include "site/charset_decoding.h"

namespace welm::site {

namespace {
bool is_success(int status) { return status >= 200 && status <= 299; }

// Every Content-Type header of the head, joined as one list value; none without one.
std::optional<std::string> content_type_of(const ResponseHead& head) {
  std::optional<std::string> joined;
  for (const auto& [name, value] : head.headers) {
    if (name != "content-type") continue;
    // Repeated headers join with ", ": "text/html" then "charset=utf-8" give "text/html,
    // charset=utf-8". The name is compared exactly with the lower-case "content-type".
    joined = joined ? *joined + ", " + value : value;
  }
  return joined;
}
}  // namespace

Result<SiteResponse, TransportError> fetch_site_text(const HttpClient& client, const std::string& address,
                                                     BodyLimits limits) {
  auto parsed = parse_url(address);
  // Only http and https addresses with a non-empty host reach the client.
  if (!parsed || !parsed->is_http() || parsed->host_name().empty()) {
    return fail(TransportError{TransportError::Kind::scheme, "builder error: URL scheme is not allowed", {}});
  }
  HttpRequest request;
  request.url = std::move(*parsed).href();
  std::string body;
  bool oversized = false;
  auto exchange = client.send(
      request,
      [&](const ResponseHead& head) {
        if (limits.success_only && !is_success(head.status)) return Flow::stop;
        // Grown piece by piece, a body of megabytes would leave the buffers
        // it outgrew, half its size and less, to the worker's allocator.
        if (const auto length = head.announced_length()) {
          // Clamped to the cap, so an announced length above max_bytes reserves no more than the
          // body can hold.
          body.reserve(static_cast<size_t>(std::min<std::uint64_t>(*length, limits.max_bytes)));
        }
        return Flow::next;
      },
      [&](std::string_view chunk) {
        // The body never grows past max_bytes, so room never wraps. With a cap of 10, a body of 8
        // and a chunk of 5, two bytes are kept and the read ends as oversized.
        const size_t room = limits.max_bytes - body.size();
        if (chunk.size() > room) {
          body.append(chunk.substr(0, room));
          oversized = true;
          return Flow::stop;
        }
        body.append(chunk);
        return Flow::next;
      });
  if (!exchange) return fail(exchange.error());
  SiteResponse response;
  response.status = exchange->head.status;
  if (limits.success_only && !is_success(response.status)) return response;
  if (exchange->body_error) return response;
  // A cut body is decoded only under Oversize::cut; under unreadable, the status comes back
  // without text.
  if (oversized && limits.oversize == Oversize::unreadable) return response;
  response.text = decode_owned_body(std::move(body), content_type_of(exchange->head));
  return response;
}

}  // namespace welm::site
