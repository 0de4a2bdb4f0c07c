/*
 * Reads a map element's tag object and derives three things from it: a German trade label, a
 * category key and a list of German fact lines. type_label picks the first non-empty of the craft,
 * shop, healthcare, amenity and office tags, looks it up in a fixed table, and otherwise falls
 * back to the raw value with underscores as blanks and its first letter upper-cased. category_key
 * tests tags and value lists in a fixed priority. business_facts appends cuisine, yes-valued
 * services, wheelchair access and free-text tags, in that order. The tables are static, and all
 * tags are read through tag_text.
 */
#include "osm/trade_labels.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "lib/unicode_text.h"
#include "osm/map_tags.h"

namespace welm {

namespace {

// Keyed by the tag value alone, whichever trade tag held it.
const std::unordered_map<std::string_view, std::string_view>& type_labels() {
  // Built once on the first call. The string_view keys and values point at literals, so they
  // outlive the map. Some values share a label: "doctor" and "doctors" both give "Arztpraxis".
  static const std::unordered_map<std::string_view, std::string_view> labels = {
      {"accountant", "Buchhaltung"},
      {"alternative", "Heilpraktiker"},
      {"architect", "Architekt"},
      {"bakery", "Bäckerei"},
      {"bar", "Bar"},
      {"beauty", "Kosmetik"},
      {"bicycle", "Fahrradladen"},
      {"biergarten", "Biergarten"},
      {"books", "Buchhandlung"},
      {"builder", "Bauunternehmen"},
      {"butcher", "Metzgerei"},
      {"cafe", "Café"},
      {"car_repair", "Autowerkstatt"},
      {"carpenter", "Tischlerei"},
      {"clothes", "Bekleidung"},
      {"company", "Firma"},
      {"cosmetics", "Kosmetik"},
      {"dentist", "Zahnarzt"},
      {"doctor", "Arztpraxis"},
      {"doctors", "Arztpraxis"},
      {"driving_school", "Fahrschule"},
      {"electrician", "Elektriker"},
      {"estate_agent", "Immobilien"},
      {"fast_food", "Imbiss"},
      {"florist", "Blumenladen"},
      {"furniture", "Möbel"},
      {"gardener", "Gärtnerei"},
      {"gift", "Geschenke"},
      {"glaziery", "Glaserei"},
      {"hairdresser", "Friseur"},
      {"hvac", "Heizung & Klima"},
      {"ice_cream", "Eiscafé"},
      {"insurance", "Versicherung"},
      {"jewelry", "Schmuck"},
      {"lawyer", "Rechtsanwalt"},
      {"locksmith", "Schlüsseldienst"},
      {"massage", "Massage"},
      {"metal_construction", "Metallbau"},
      {"nail_salon", "Nagelstudio"},
      {"optician", "Optiker"},
      {"painter", "Maler"},
      {"pharmacy", "Apotheke"},
      {"photographer", "Fotograf"},
      {"physiotherapist", "Physiotherapie"},
      {"plumber", "Installateur"},
      {"psychotherapist", "Psychotherapie"},
      {"pub", "Kneipe"},
      {"restaurant", "Restaurant"},
      {"roofer", "Dachdecker"},
      {"shoemaker", "Schuhmacher"},
      {"shoes", "Schuhe"},
      {"stonemason", "Steinmetz"},
      {"tailor", "Schneiderei"},
      {"tattoo", "Tattoo-Studio"},
      {"tax_advisor", "Steuerberatung"},
      {"tiler", "Fliesenleger"},
      {"veterinary", "Tierarzt"},
  };
  return labels;
}

// The same value lists as the search's selectors.
constexpr std::array<std::string_view, 7> gastronomy_amenities = {"restaurant", "cafe",      "bar",       "pub",
                                                                  "fast_food",  "ice_cream", "biergarten"};
// Matched against the shop tag only, while the gastronomy and health lists are matched against
// amenity.
constexpr std::array<std::string_view, 6> beauty_shops = {"hairdresser", "beauty", "cosmetics",
                                                          "massage",     "tattoo", "nail_salon"};
// Tested after the healthcare tag, so it decides only for elements that have no healthcare tag.
constexpr std::array<std::string_view, 3> health_amenities = {"doctors", "dentist", "veterinary"};

// A linear search, which is enough for lists of at most seven entries.
template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Two keys may give the same line: wifi and internet_access both give "WLAN für Gäste", which
// business_facts adds only once.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> yes_facts = {{
    {"delivery", "Lieferservice"},
    {"takeaway", "Zum Mitnehmen"},
    {"outdoor_seating", "Außenbereich / Terrasse"},
    {"reservation", "Reservierung möglich"},
    {"payment:cards", "Kartenzahlung"},
    {"diet:vegan", "Vegane Gerichte"},
    {"diet:vegetarian", "Vegetarische Gerichte"},
    {"wifi", "WLAN für Gäste"},
    {"internet_access", "WLAN für Gäste"},
}};

// These values are free text, shown after their label with each ";" turned into ", ".
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> text_facts = {{
    {"healthcare:speciality", "Fachrichtung"},
    {"description", "Beschreibung"},
    {"operator", "Inhaber/Betreiber"},
    {"start_date", "Gegründet"},
}};

// Replaces every non-overlapping match from left to right and resumes the scan after the match, so
// inserted text is never scanned again. For example, "a_b_c" with "_" replaced by " " gives "a b
// c". The callers pass the patterns "_" and ";".
std::string replace_all(std::string_view text, std::string_view what, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0;;) {
    const size_t found = text.find(what, at);
    if (found == std::string_view::npos) {
      out.append(text.substr(at));
      return out;
    }
    out.append(text.substr(at, found - at)).append(with);
    at = found + what.size();
  }
}

}  // namespace

std::string type_label(const nlohmann::json& tags) {
  std::string_view value;
  // The key order is the priority. For example, tags {shop: "bakery", amenity: "cafe"} read
  // "bakery" and give "Bäckerei".
  for (const char* key : {"craft", "shop", "healthcare", "amenity", "office"}) {
    value = tag_text(tags, key);
    if (!value.empty()) break;
  }
  // A bare "yes" names no trade, so the label comes from which key is present: craft=yes gives
  // "Handwerk", office=yes gives "Büro", and shop=yes gives "Betrieb".
  if (value.empty() || value == "yes") {
    if (!tag_text(tags, "craft").empty()) return "Handwerk";
    if (!tag_text(tags, "office").empty()) return "Büro";
    return "Betrieb";
  }
  const auto& labels = type_labels();
  if (const auto it = labels.find(value); it != labels.end()) return std::string(it->second);
  // An unlisted value such as "wine_bar" becomes "Wine bar".
  return upper_first(replace_all(value, "_", " "));
}

// The order settles overlaps. Any craft tag gives "handwerk" even when a shop tag is present.
// shop=hairdresser gives "beauty" before the shop test could give "handel". amenity=dentist gives
// "gesundheit". An element with only an office tag gives "dienst".
std::string category_key(const nlohmann::json& tags) {
  const std::string_view amenity = tag_text(tags, "amenity");
  const std::string_view shop = tag_text(tags, "shop");
  if (!tag_text(tags, "craft").empty()) return "handwerk";
  if (listed(gastronomy_amenities, amenity)) return "gastro";
  if (listed(beauty_shops, shop)) return "beauty";
  if (!tag_text(tags, "healthcare").empty()) return "gesundheit";
  if (listed(health_amenities, amenity)) return "gesundheit";
  if (!shop.empty()) return "handel";
  return "dienst";
}

std::vector<std::string> business_facts(const nlohmann::json& tags) {
  std::vector<std::string> facts;
  if (const auto cuisine = tag_text(tags, "cuisine"); !cuisine.empty()) {
    // For example, "italian;ice_cream" becomes "Küche: italian, ice cream".
    facts.push_back("Küche: " + replace_all(replace_all(cuisine, ";", ", "), "_", " "));
  }
  for (const auto& [key, line] : yes_facts) {
    // Only the exact value "yes" counts; values such as "no" or "only" add nothing.
    if (tag_text(tags, key) != "yes") continue;
    // Keeps a shared line from appearing twice when both of its keys are "yes".
    if (std::find(facts.begin(), facts.end(), line) == facts.end()) facts.emplace_back(line);
  }
  const auto wheelchair = tag_text(tags, "wheelchair");
  if (wheelchair == "yes") facts.emplace_back("Rollstuhlgerecht");
  // Any other wheelchair value adds no line.
  if (wheelchair == "limited") facts.emplace_back("Teilweise rollstuhlgerecht");
  for (const auto& [key, label] : text_facts) {
    if (const auto value = tag_text(tags, key); !value.empty()) {
      facts.push_back(std::string(label) + ": " + replace_all(value, ";", ", "));
    }
  }
  return facts;
}

}  // namespace welm
