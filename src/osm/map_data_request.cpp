#include "osm/map_data_request.h"

#include "lib/url.h"

namespace welm {

namespace {

using nlohmann::json;

constexpr const char* unreachable_text = "Datenserver nicht erreichbar.";
constexpr const char* too_slow_text = "Datenserver braucht zu lange. Kleineren Umkreis wählen.";
constexpr const char* too_many_text = "Zu viele Anfragen – warte eine Minute.";
constexpr const char* invalid_text = "Datenserver hat ungültig geantwortet.";

// Far beyond the largest answer of a 15 km search; a bigger body is no answer.
constexpr size_t max_answer_bytes = 512ull * 1024 * 1024;

bool is_success(int status) { return status >= 200 && status <= 299; }

// The server stopped the query (time or memory limit) and sent what it had
// so far: partial elements, announced only in the remark.
bool is_cut_short(const json& answer) {
  if (!answer.is_object()) return false;
  const auto remark = answer.find("remark");
  return remark != answer.end() && remark->is_string() &&
         remark->get_ref<const std::string&>().starts_with("runtime error");
}

// One attempt: the answer, or the failure text it leaves behind (nothing
// when the failure keeps the earlier text).
Result<json, std::optional<std::string>> ask_server(const HttpClient& client, const std::string& origin,
                                                    const std::string& body) {
  HttpRequest request;
  request.method = "POST";
  request.url = origin + "/api/interpreter";
  // An empty "expect" keeps the transfer library from adding its own header.
  request.headers = {{"content-type", "application/x-www-form-urlencoded"}, {"expect", ""}};
  request.body = body;

  std::string answer_text;
  bool too_large = false;
  const auto exchange = client.send(
      request,
      // A failing status is all there is to know: its body is not waited for.
      [](const ResponseHead& head) { return is_success(head.status) ? Flow::next : Flow::stop; },
      [&](std::string_view chunk) {
        answer_text.append(chunk);
        too_large = answer_text.size() > max_answer_bytes;
        return too_large ? Flow::stop : Flow::next;
      });
  if (!exchange) {
    if (exchange.error().is_timeout()) return fail(std::optional<std::string>(too_slow_text));
    return fail(std::optional<std::string>());
  }
  const int status = exchange->head.status;
  if (status == 429) return fail(std::optional<std::string>(too_many_text));
  if (!is_success(status)) {
    return fail(std::optional<std::string>("Datenserver antwortet mit Fehler " + std::to_string(status) + "."));
  }
  if (exchange->body_error || too_large) return fail(std::optional<std::string>(invalid_text));
  auto answer = read_map_data_answer(answer_text);
  if (!answer) return fail(std::optional<std::string>(answer.error()));
  return std::move(answer.value());
}

}  // namespace

Result<json, std::string> read_map_data_answer(std::string_view text) {
  json answer = json::parse(text, nullptr, false);
  if (answer.is_discarded()) return fail(std::string(invalid_text));
  if (is_cut_short(answer)) return fail(std::string(too_slow_text));
  return answer;
}

Result<json, std::string> query_map_data(const HttpClient& client, const std::vector<std::string>& origins,
                                         const std::string& query) {
  const std::string body = form_encode({{"data", query}});
  std::string last_failure = unreachable_text;
  for (const std::string& origin : origins) {
    auto answer = ask_server(client, origin, body);
    if (answer) return std::move(answer.value());
    if (answer.error()) last_failure = *answer.error();
  }
  return fail(last_failure);
}

}  // namespace welm
