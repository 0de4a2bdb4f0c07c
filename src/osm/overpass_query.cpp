/*
 * Builds the map-data query text from a fixed table of trade categories. Each chosen category adds
 * one clause per selector, each requiring a name and sharing one around filter. The clauses are
 * joined into a single union that outputs centres and tags.
 */
#include "osm/overpass_query.h"

#include <algorithm>

#include "osm/number_text.h"

namespace welm {

std::span<const TradeCategory> trade_categories() {
  static const TradeCategory categories[] = {
      {"handwerk", "Handwerk", {R"(["craft"])"}},
      {"gastro", "Gastronomie", {R"(["amenity"~"^(restaurant|cafe|bar|pub|fast_food|ice_cream|biergarten)$"])"}},
      {"beauty", "Friseur & Beauty", {R"(["shop"~"^(hairdresser|beauty|cosmetics|massage|tattoo|nail_salon)$"])"}},
      {"gesundheit", "Gesundheit", {R"(["healthcare"])", R"(["amenity"~"^(doctors|dentist|veterinary)$"])"}},
      {"handel",
       "Einzelhandel",
       {R"(["shop"]["shop"!~"^(hairdresser|beauty|cosmetics|massage|tattoo|nail_salon|vacant|kiosk)$"])"}},
      {"dienst", "Büro & Dienstleistung", {R"(["office"])", R"(["amenity"="driving_school"])"}},
  };
  return categories;
}

// 50 becomes 300, and 20000 becomes 15000.
uint32_t clamp_radius(uint32_t radius) { return std::clamp<uint32_t>(radius, 300, 15000); }

std::string build_overpass_query(const std::vector<std::string>& cats, uint32_t radius, double lat, double lon) {
  const std::string around =
      "(around:" + std::to_string(radius) + "," + shortest_decimal(lat) + "," + shortest_decimal(lon) + ");";
  std::string query = "[out:json][timeout:60];(";
  for (const TradeCategory& category : trade_categories()) {
    // Walking the table rather than `cats` keeps the table's clause order and lets a key named
    // twice count once.
    if (std::find(cats.begin(), cats.end(), category.key) == cats.end()) continue;
    for (const char* selector : category.selectors) query.append(R"(nwr["name"])").append(selector).append(around);
  }
  // "out center" gives ways and relations a centre point, since they have no lat and lon of their
  // own.
  query += ");out center tags;";
  return query;
}

}  // namespace welm
