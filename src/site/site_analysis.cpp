#include "site/site_analysis.h"

namespace welm::site {

nlohmann::ordered_json to_json(const SiteAnalysis& a) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  const auto list = [](const std::vector<std::string>& texts) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& text : texts) array.push_back(text);
    return array;
  };
  out["url"] = a.url;
  out["title"] = a.title;
  out["description"] = a.description;
  out["headings"] = list(a.headings);
  out["nav"] = list(a.nav);
  out["texts"] = list(a.texts);
  out["colors"] = list(a.colors);
  out["fonts"] = list(a.fonts);
  out["logo"] = a.logo;
  out["images"] = list(a.images);
  out["socials"] = list(a.socials);
  out["phones"] = list(a.phones);
  out["emails"] = list(a.emails);
  out["hours"] = a.hours;
  out["address_form"] = a.address_form;
  out["error"] = a.error;
  return out;
}

}  // namespace welm::site
