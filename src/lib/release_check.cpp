/*
 * Fetches the version file from the update server and parses it. Every failure maps to one of two
 * German texts: the unreachable text for no answer or a status outside 2xx, and the invalid text
 * for a broken, cut or unparsable body.
 */
#include "lib/release_check.h"

#include "lib/json_document.h"

namespace welm {

namespace {

constexpr char unreachable[] = "Update-Server nicht erreichbar";
constexpr char invalid_file[] = "Ungültige Versionsdatei";
// The version file is a few hundred bytes; a body this large is not one.
constexpr size_t max_version_file = 1 << 20;

}  // namespace

Result<nlohmann::json, std::string> fetch_release_info(const HttpClient& client, const std::string& origin) {
  HttpRequest request;
  request.url = origin + "/version.json";
  // A body larger than max_version_file is marked truncated and fails below as an invalid file,
  // not as an unreachable server.
  auto response = client.fetch(request, max_version_file);
  if (!response) return fail(std::string(unreachable));
  const int status = response->head.status;
  if (status < 200 || status > 299) return fail(std::string(unreachable));
  // The status is checked before the body, so a non-2xx answer with a broken body reports the
  // unreachable text.
  if (response->body_error || response->truncated) return fail(std::string(invalid_file));
  return read_release_info(response->body);
}

Result<nlohmann::json, std::string> read_release_info(std::string_view text) {
  auto value = parse_json_document(text);
  if (!value) return fail(std::string(invalid_file));
  return std::move(*value);
}

}  // namespace welm
