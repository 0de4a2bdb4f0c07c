/*
 * Checks the German type label, category key and fact lines that the labelling functions derive
 * from an element's OSM tags; each table row is parsed from JSON text and compared field by field.
 * The rows fix which tag wins when several are present. For example, a kiosk shop with a plumber
 * craft yields "Installateur" and "handwerk", while a hairdresser shop beside an amenity cafe
 * keeps the label "Friseur" but takes the category "gastro".
 */
#include <gtest/gtest.h>

#include "osm/trade_labels.h"

namespace welm {
namespace {

using nlohmann::json;

struct TradeCase {
  const char* tags;  // JSON text of the element's tags
  const char* type;
  const char* category;
};

TEST(TradeLabels, TypeAndCategoryFromTags) {
  // A generic "yes" gives way to a more specific tag: shop "yes" with office "lawyer" expects
  // "Büro" but keeps the category "handel". With no known tag, and even for JSON that is no
  // object, the row expects "Betrieb" and "dienst".
  const TradeCase cases[] = {
      {R"({"craft":"yes"})", "Handwerk", "handwerk"},
      {R"({"shop":"yes","office":"lawyer"})", "Büro", "handel"},
      {R"({"name":"Ohne Gewerk"})", "Betrieb", "dienst"},
      {R"({"shop":"bakery"})", "Bäckerei", "handel"},
      {R"({"amenity":"cafe"})", "Café", "gastro"},
      {R"({"healthcare":"doctor","amenity":"doctors"})", "Arztpraxis", "gesundheit"},
      {R"({"amenity":"dentist"})", "Zahnarzt", "gesundheit"},
      {R"({"amenity":"driving_school"})", "Fahrschule", "dienst"},
      {R"({"office":"tax_advisor"})", "Steuerberatung", "dienst"},
      {R"({"craft":"Bar"})", "Bar", "handwerk"},
      {R"({"shop":"ice_cream"})", "Eiscafé", "handel"},
      {R"({"shop":"hairdresser","amenity":"cafe"})", "Friseur", "gastro"},
      {R"({"shop":"hairdresser"})", "Friseur", "beauty"},
      {R"({"shop":"kiosk","craft":"plumber"})", "Installateur", "handwerk"},
      {R"({"shop":"vacant"})", "Vacant", "handel"},
      // Values not in the table: blanks for "_", first letter upper case by the full mapping.
      {R"({"shop":"car_wash"})", "Car wash", "handel"},
      {R"({"shop":"Shop"})", "Shop", "handel"},
      {R"({"craft":"ßattler_und_co"})", "SSattler und co", "handwerk"},
      {R"({"office":"élan"})", "Élan", "dienst"},
      // Only texts count: a number, a list or null is no tag.
      {R"({"craft":7,"shop":["x"],"healthcare":null,"amenity":"pub"})", "Kneipe", "gastro"},
      {R"({"craft":"","office":"yes"})", "Büro", "dienst"},
      {R"({"amenity":"yes","craft":"yes"})", "Handwerk", "handwerk"},
      {R"("no object")", "Betrieb", "dienst"},
      // Letter case counts in the category lists.
      {R"({"amenity":"Cafe"})", "Cafe", "dienst"},
  };
  for (const auto& c : cases) {
    const json tags = json::parse(c.tags);
    // All rows run in one test, so streaming c.tags after each check names the failing row in the
    // output.
    EXPECT_EQ(type_label(tags), c.type) << c.tags;
    EXPECT_EQ(category_key(tags), c.category) << c.tags;
  }
}

struct FactsCase {
  const char* tags;
  std::vector<std::string> facts;
};

// The last row sets every known fact tag at once, which fixes the output order regardless of the
// key order in the JSON: cuisine, delivery, takeaway, seating, reservation, cards, vegan,
// vegetarian, wifi, wheelchair, speciality, description, operator, start date.
TEST(TradeLabels, FactsInTheirOrderAndWording) {
  // Only the exact value "yes" produces a yes/no fact. Semicolons become ", " in cuisine and
  // description, underscores become blanks in cuisine but stay in operator, and a numeric
  // start_date yields nothing.
  const FactsCase cases[] = {
      {R"({})", {}},
      {R"({"cuisine":""})", {}},
      {R"({"cuisine":"italian;pizza"})", {"Küche: italian, pizza"}},
      {R"({"cuisine":"coffee_shop"})", {"Küche: coffee shop"}},
      {R"({"takeaway":"yes","delivery":"yes"})", {"Lieferservice", "Zum Mitnehmen"}},
      {R"({"wifi":"yes","internet_access":"yes"})", {"WLAN für Gäste"}},
      {R"({"internet_access":"yes"})", {"WLAN für Gäste"}},
      {R"({"delivery":"no","takeaway":"only","reservation":"Yes","wifi":"wlan","internet_access":"wlan"})", {}},
      {R"({"wheelchair":"yes"})", {"Rollstuhlgerecht"}},
      {R"({"wheelchair":"limited"})", {"Teilweise rollstuhlgerecht"}},
      {R"({"wheelchair":"no"})", {}},
      {R"({"description":"Frische Brötchen;Kaffee"})", {"Beschreibung: Frische Brötchen, Kaffee"}},
      {R"({"operator":"Stadt_werke"})", {"Inhaber/Betreiber: Stadt_werke"}},
      {R"({"start_date":1987})", {}},
      {R"({"start_date":"1987","healthcare:speciality":"orthopaedics","wheelchair":"limited",
           "diet:vegetarian":"yes","diet:vegan":"yes","payment:cards":"yes","reservation":"yes",
           "outdoor_seating":"yes","wifi":"yes","takeaway":"yes","delivery":"yes","cuisine":"greek",
           "operator":"Familie Papadopoulos","description":"Taverne"})",
       {"Küche: greek", "Lieferservice", "Zum Mitnehmen", "Außenbereich / Terrasse", "Reservierung möglich",
        "Kartenzahlung", "Vegane Gerichte", "Vegetarische Gerichte", "WLAN für Gäste", "Teilweise rollstuhlgerecht",
        "Fachrichtung: orthopaedics", "Beschreibung: Taverne", "Inhaber/Betreiber: Familie Papadopoulos",
        "Gegründet: 1987"}},
  };
  // Comparing the whole vector makes both the order and the exact wording count; an empty vector
  // means no fact line at all.
  for (const auto& c : cases) EXPECT_EQ(business_facts(json::parse(c.tags)), c.facts) << c.tags;
}

}  // namespace
}  // namespace welm
