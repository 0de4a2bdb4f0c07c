#include "osm/map_data_request.h"

#include "lib/json_stream.h"
#include "lib/run_time.h"
#include "lib/url.h"

namespace welm {

namespace {

constexpr const char* unreachable_text = "Datenserver nicht erreichbar.";
constexpr const char* too_slow_text = "Datenserver braucht zu lange. Kleineren Umkreis wählen.";
constexpr const char* too_many_text = "Zu viele Anfragen – warte eine Minute.";
constexpr const char* invalid_text = "Datenserver hat ungültig geantwortet.";
constexpr const char* too_large_text =
    "Antwort des Datenservers ist zu groß. Kleineren Umkreis oder weniger Branchen wählen.";

bool is_success(int status) { return status >= 200 && status <= 299; }

// How one attempt ended: read whole, or failed with the text it leaves
// behind (none when the failure keeps the earlier text).
struct Attempt {
  bool whole = false;
  std::optional<std::string> failure;
};

Attempt failed(std::optional<std::string> text) { return {false, std::move(text)}; }

Attempt ask_server(const HttpClient& client, const std::string& origin,
                   const std::string& body, ElementSink& sink) {
  HttpRequest request;
  request.method = "POST";
  request.url = origin + "/api/interpreter";
  // An empty "expect" keeps the transfer library from adding its own header.
  request.headers = {{"content-type", "application/x-www-form-urlencoded"}, {"expect", ""}};
  request.body = body;

  sink.restart();
  MapAnswerReader reader(sink);
  JsonStream stream(reader, MapAnswerReader::longest_text);
  size_t received = 0;
  bool too_large = false;
  const auto exchange = client.send(
      request,
      // A failing status is all there is to know: its body is not waited for.
      [](const ResponseHead& head) { return is_success(head.status) ? Flow::next : Flow::stop; },
      [&](std::string_view chunk) {
        received += chunk.size();
        too_large = received > max_answer_bytes;
        if (too_large) return Flow::stop;
        return stream.feed(chunk) ? Flow::next : Flow::stop;
      });
  if (!exchange) {
    if (exchange.error().is_timeout()) return failed(too_slow_text);
    return failed(std::nullopt);
  }
  const int status = exchange->head.status;
  if (status == 429) return failed(too_many_text);
  if (!is_success(status)) {
    return failed("Datenserver antwortet mit Fehler " + std::to_string(status) + ".");
  }
  const bool whole = stream.finish();
  if (stream.without_reader()) return failed(no_thread_text);
  if (too_large || reader.too_much()) return failed(too_large_text);
  if (exchange->body_error || !whole) return failed(invalid_text);
  if (reader.cut_short()) return failed(too_slow_text);
  return {true, std::nullopt};
}

}  // namespace

std::optional<std::string> query_map_data(const HttpClient& client, const std::vector<std::string>& origins,
                                          const std::string& query, ElementSink& sink) {
  const std::string body = form_encode({{"data", query}});
  std::string last_failure = unreachable_text;
  for (const std::string& origin : origins) {
    const Attempt attempt = ask_server(client, origin, body, sink);
    if (attempt.whole) return std::nullopt;
    if (attempt.failure) last_failure = *attempt.failure;
  }
  sink.restart();  // what the last failed answer left counts for nothing
  return last_failure;
}

}  // namespace welm
