/*
 * Turns an analysis record into an ordered JSON object whose 16 keys always come in the same
 * order. The const overload copies the record and hands the copy to the rvalue overload, which
 * moves every text and list out of the record, leaving it moved-from.
 */
#include "site/site_analysis.h"

#include <utility>

namespace welm::site {

nlohmann::ordered_json to_json(const SiteAnalysis& analysis) { return to_json(SiteAnalysis(analysis)); }

nlohmann::ordered_json to_json(SiteAnalysis&& a) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // An empty list still gives an empty JSON array, so every list key is present as an array.
  const auto list = [](std::vector<std::string>& texts) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (auto& text : texts) array.push_back(std::move(text));
    return array;
  };
  out["url"] = std::move(a.url);
  out["title"] = std::move(a.title);
  out["description"] = std::move(a.description);
  out["headings"] = list(a.headings);
  out["nav"] = list(a.nav);
  out["texts"] = list(a.texts);
  out["colors"] = list(a.colors);
  out["fonts"] = list(a.fonts);
  out["logo"] = std::move(a.logo);
  out["images"] = list(a.images);
  out["socials"] = list(a.socials);
  out["phones"] = list(a.phones);
  out["emails"] = list(a.emails);
  out["hours"] = std::move(a.hours);
  out["address_form"] = std::move(a.address_form);
  out["error"] = std::move(a.error);
  return out;
}

}  // namespace welm::site
