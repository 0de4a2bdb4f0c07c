#pragma once
// The answer of one website analysis; the page stores it with the lead.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace welm::site {

struct SiteAnalysis {
  std::string url;
  std::string title;
  std::string description;
  std::vector<std::string> headings;  // at most 16
  std::vector<std::string> nav;       // at most 14
  std::vector<std::string> texts;     // at most 12
  std::vector<std::string> colors;    // at most 6
  std::vector<std::string> fonts;     // at most 4
  std::string logo;
  std::vector<std::string> images;   // at most 12
  std::vector<std::string> socials;  // at most 6
  std::vector<std::string> phones;   // at most 3
  std::vector<std::string> emails;   // at most 3
  std::string hours;
  std::string address_form;  // "Sie", "du" or empty
  std::string error;         // empty when the site was read
};

// The 16 keys in their fixed order, every one present.
nlohmann::ordered_json to_json(const SiteAnalysis& analysis);
// The same, the texts moved: a record may hold texts of megabytes.
nlohmann::ordered_json to_json(SiteAnalysis&& analysis);

}  // namespace welm::site
