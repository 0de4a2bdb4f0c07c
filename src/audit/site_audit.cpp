#include "audit/site_audit.h"

#include <string>

#include "lib/unicode_text.h"
#include "lib/url.h"

namespace welm {

SiteVerdict audit_site(const HttpClient& client, std::string_view url_text, int32_t current_year,
                       std::chrono::steady_clock::time_point started) {
  // Only absolute http(s) URLs with a host are sent; anything else fails before a connection.
  const auto url = parse_url(url_text);
  if (!url || !url->is_http() || url->host_name().empty()) return judge_unusable_url();

  HttpRequest request;
  request.url = url->href();
  std::string body;
  auto exchange = client.send(
      request,
      // The body of an error status is never looked at.
      [](const ResponseHead& head) { return head.status >= 400 ? Flow::stop : Flow::next; },
      [&](std::string_view chunk) {
        body.append(chunk);
        return body.size() > max_audit_body ? Flow::stop : Flow::next;
      });
  if (!exchange) return judge_transport_failure(exchange.error(), client.settings().total_timeout);
  // A body cut short (read error, time-out) is judged on what arrived.

  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  const auto final_url = parse_url(exchange->head.final_url);
  FetchedPage page;
  page.https = final_url && final_url->scheme == "https";
  page.host = audit_host_of(exchange->head.final_url);
  page.status = exchange->head.status;
  page.elapsed_seconds = elapsed.count();
  page.text = decode_utf8_lossy(body);
  body = std::string();
  return judge_fetched_page(page, current_year);
}

}  // namespace welm
