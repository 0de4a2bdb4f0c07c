/*
 * Builds lead records as JSON, and a whole page document holding any number of them, so a
 * benchmark can size its data by lead count. realistic_lead derives every varying field from its
 * index alone, so the same index always gives the same lead, and year_of_leads gathers leads 0 to
 * count−1 under the document's leads object.
 */
#pragma once
// A year of leads as the page keeps them: about 700 bytes of JSON each.
#include <string>

#include <nlohmann/json.hpp>

namespace welm::bench {

// Fields vary with i: for i = 3 the id is node/100023757 (100000000 + 3·7919) and the score is 43
// (40 + 3 % 60).
inline nlohmann::json realistic_lead(int i) {
  const std::string n = std::to_string(i);
  return {{"id", "node/" + std::to_string(100000000 + i * 7919)},
          {"name", "Tischlerei Holzmann " + n},
          {"type", "Tischlerei"},
          {"address", "Hauptstraße " + std::to_string(i % 200) + ", 33602 Bielefeld"},
          {"city", "Bielefeld"},
          {"phone", "+49 521 " + std::to_string(1000000 + i)},
          {"email", "info@holzmann-" + n + ".de"},
          {"website", "https://www.holzmann-" + n + ".de/"},
          {"kind", "site"},
          {"score", 40 + i % 60},
          {"reasons", {"Nicht fürs Handy gebaut", "Keine Verschlüsselung (kein https)", "Kein Impressum gefunden"}},
          {"lat", 52.0 + (i % 1000) * 0.0001234},
          {"lon", 8.5 + (i % 777) * 0.0002345},
          {"km", (i % 250) / 10.0},
          {"category", "handwerk"},
          {"hours", "Mo-Fr 08:00-17:00"},
          {"facts", {"Familienbetrieb"}},
          {"place", "Bielefeld"},
          {"status", "brief"},
          {"note", "Anrufen wegen Termin, Chef ist meist vormittags da"},
          {"follow", "2026-03-12"},
          {"price", 1200},
          {"care", 29},
          {"wonAt", ""},
          {"created", 1765000000000 + i},
          {"updated", 1765000000000 + i}};
}

// The page's whole document with `leads` leads.
inline nlohmann::json year_of_leads(int leads) {
  nlohmann::json data = {
      {"leads", nlohmann::json::object()}, {"settings", {{"name", "Pia"}, {"goal", 6}}}, {"searches", nlohmann::json::array()}};
  // Keys run node/0 to node/(leads−1); zero or a negative count leaves leads an empty object.
  for (int i = 0; i < leads; ++i) data["leads"]["node/" + std::to_string(i)] = realistic_lead(i);
  return data;
}

}  // namespace welm::bench
