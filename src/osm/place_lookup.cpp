#include "osm/place_lookup.h"

#include "lib/json_document.h"
#include "lib/url.h"

#include <nlohmann/json.hpp>

namespace welm {

namespace {

using nlohmann::json;

// An answer for one place is a few kilobytes; a larger body is no geocoder
// answer (and would take far more memory once parsed).
constexpr size_t max_answer_bytes = 1024 * 1024;

constexpr char invalid_text[] = "Ortssuche hat ungültig geantwortet.";

const json* at_pointer(const json& value, const char* pointer) {
  const json::json_pointer path(pointer);
  if (!value.contains(path)) return nullptr;
  return &value.at(path);
}

}  // namespace

Result<ResolvedPlace, std::string> lookup_place(const HttpClient& client, const std::string& origin,
                                                std::string_view place) {
  HttpRequest request;
  request.url = origin + "/api/?limit=1&lang=de&q=" + form_encode(place);
  const auto response = client.fetch(request, max_answer_bytes);
  if (!response) return fail(std::string("Ortssuche nicht erreichbar. Internet prüfen."));

  // The status is not looked at: a geocoder error page without features reads as "not found".
  if (response->body_error || response->truncated) return fail(std::string(invalid_text));
  return read_place_answer(response->body, place);
}

Result<ResolvedPlace, std::string> read_place_answer(std::string_view body, std::string_view place) {
  const auto parsed = parse_json_document(body);
  if (!parsed) return fail(std::string(invalid_text));
  const json& answer = *parsed;

  const json* feature = at_pointer(answer, "/features/0");
  if (!feature) return fail("„" + std::string(place) + "“ nicht gefunden. Versuch es mit Ort und PLZ.");

  // A place without two numeric coordinates would put the search on the equator.
  const std::string no_coordinates = "Ort ohne Koordinaten.";
  const json* coordinates = at_pointer(*feature, "/geometry/coordinates");
  if (!coordinates || !coordinates->is_array() || coordinates->size() < 2) return fail(no_coordinates);
  const json& lon = (*coordinates)[0];
  const json& lat = (*coordinates)[1];
  if (!lon.is_number() || !lat.is_number()) return fail(no_coordinates);

  ResolvedPlace resolved{std::string(place), lat.get<double>(), lon.get<double>()};
  if (const auto properties = feature->find("properties");
      properties != feature->end() && properties->is_object()) {
    const auto city = properties->find("city");
    const auto name = properties->find("name");
    if (city != properties->end() && city->is_string()) {
      resolved.name = city->get<std::string>();
    } else if (name != properties->end() && name->is_string()) {
      resolved.name = name->get<std::string>();
    }
  }
  return resolved;
}

}  // namespace welm
