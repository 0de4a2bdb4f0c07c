/*
 * Turns the elements of a map query answer into Business leads and orders them for the page.
 * businesses_from_answer walks the "elements" array and shares one DedupeSet across all of them.
 * business_from_element drops unnamed, branded, duplicate, coordinate-less or unidentified
 * elements and fills in the rest. sort_businesses then orders the survivors by score and distance.
 */
#include "osm/business_records.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "lib/unicode_text.h"
#include "osm/distance.h"
#include "osm/map_tags.h"
#include "osm/trade_labels.h"

namespace welm {

namespace {

using nlohmann::json;

// A point's own "lat"/"lon", else the centre the query asked for on ways and
// relations. A key that is there but holds no number drops the element.
std::optional<double> coordinate(const json& element, const char* key) {
  // Points into `element` itself; null means neither the element nor its "center" has the key.
  const json* value = nullptr;
  if (const auto own = element.find(key); own != element.end()) {
    value = &*own;
  } else if (const auto centre = element.find("center"); centre != element.end() && centre->is_object()) {
    if (const auto inner = centre->find(key); inner != centre->end()) value = &*inner;
  }
  // A coordinate given as text, such as "52.5", counts as absent.
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// The first key whose tag text is non-empty wins. With "phone" empty and "contact:phone" set, the
// result is the contact:phone value.
std::string_view first_non_empty(const json& tags, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (const auto value = tag_text(tags, key); !value.empty()) return value;
  }
  return {};
}

// The non-empty ones of the parts, joined by `separator`.
std::string join_present(std::initializer_list<std::string_view> parts, std::string_view separator) {
  // For example, "Lindenweg" with an empty house number gives "Lindenweg". Joined with "10115
  // Berlin" by ", ", that gives "Lindenweg, 10115 Berlin".
  std::string joined;
  for (const auto part : parts) {
    if (part.empty()) continue;
    // The separator goes only between present parts, so there is never a leading or doubled
    // separator.
    if (!joined.empty()) joined.append(separator);
    joined.append(part);
  }
  return joined;
}

}  // namespace

std::optional<Business> business_from_element(const json& element, DedupeSet& seen, double centre_lat,
                                              double centre_lon) {
  if (!element.is_object()) return std::nullopt;
  const auto tags_at = element.find("tags");
  if (tags_at == element.end()) return std::nullopt;
  const json& tags = *tags_at;

  // Trimmed here, so both the dedupe key and the stored name use the trimmed text.
  const std::string_view name = trim_white_space(tag_text(tags, "name"));
  if (name.empty()) return std::nullopt;
  // Chains have their own websites and are no customers.
  if (!tag_text(tags, "brand").empty() || !tag_text(tags, "brand:wikidata").empty()) return std::nullopt;

  // Coordinates are checked before the dedupe key is inserted, so an element dropped here does not
  // take the key from a later one.
  const auto lat = coordinate(element, "lat");
  if (!lat) return std::nullopt;
  const auto lon = coordinate(element, "lon");
  if (!lon) return std::nullopt;

  Business business;
  const std::string street = join_present({tag_text(tags, "addr:street"), tag_text(tags, "addr:housenumber")}, " ");
  const std::string town = join_present({tag_text(tags, "addr:postcode"), tag_text(tags, "addr:city")}, " ");
  business.address = join_present({street, town}, ", ");

  // A way drawn around a point of the same shop comes after it: the first one wins.
  std::string dedupe_key;
  // The key is "name|address". Two places with the same name and no address count as one.
  dedupe_key.reserve(name.size() + 1 + business.address.size());
  dedupe_key.append(name).append("|").append(business.address);
  // `.second` is false when the key was already in the set.
  if (!seen.insert(std::move(dedupe_key)).second) return std::nullopt;

  // A bad first website tag does not fall back to the next one.
  const auto url = normalize_website(first_non_empty(tags, {"website", "contact:website", "url"}));
  business.kind = website_kind(url);
  business.website = url ? url->href() : std::string();
  auto first = first_score(business.kind, business.website);
  business.score = first.score;
  business.reasons = std::move(first.reasons);

  const auto type_at = element.find("type");
  const auto id_at = element.find("id");
  if (type_at == element.end() || !type_at->is_string() || id_at == element.end()) return std::nullopt;
  // A type "way" with the numeric id 42 gives "way/42". The replace handler keeps dump from
  // throwing on invalid UTF-8.
  business.id = type_at->get_ref<const std::string&>() + "/" +
                id_at->dump(-1, ' ', false, json::error_handler_t::replace);

  business.name = std::string(name);
  business.type = type_label(tags);
  business.city = std::string(tag_text(tags, "addr:city"));
  business.phone = std::string(first_non_empty(tags, {"phone", "contact:phone"}));
  business.email = std::string(first_non_empty(tags, {"email", "contact:email"}));
  business.lat = *lat;
  business.lon = *lon;
  // The distance is measured from the centre the search asked about.
  business.km = distance_km(centre_lat, centre_lon, *lat, *lon);
  business.category = category_key(tags);
  business.hours = std::string(tag_text(tags, "opening_hours"));
  business.facts = business_facts(tags);
  return business;
}

void sort_businesses(std::vector<Business>& businesses) {
  // Higher scores come first, and an unscored business ranks as 50. A score of 70 sorts before an
  // unscored one, which sorts before 40. Equal scores are ordered by km, and the stable sort keeps
  // answer order for full ties.
  std::stable_sort(businesses.begin(), businesses.end(), [](const Business& a, const Business& b) {
    const int score_a = a.score.value_or(50);
    const int score_b = b.score.value_or(50);
    if (score_a != score_b) return score_a > score_b;
    return total_order_less(a.km, b.km);
  });
}

std::vector<Business> businesses_from_answer(const json& answer, double centre_lat, double centre_lon) {
  std::vector<Business> businesses;
  if (const auto elements = answer.find("elements"); answer.is_object() && elements != answer.end() &&
                                                     elements->is_array()) {
    // One set for the whole answer, so across all elements the first in answer order wins.
    DedupeSet seen;
    for (const auto& element : *elements) {
      if (auto business = business_from_element(element, seen, centre_lat, centre_lon)) {
        businesses.push_back(std::move(*business));
      }
    }
  }
  // The result is sorted even when the answer was malformed and the list is empty.
  sort_businesses(businesses);
  return businesses;
}

}  // namespace welm
