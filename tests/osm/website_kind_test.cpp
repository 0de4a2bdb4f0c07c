/*
 * Feeds one named node per row through business_from_element and checks how its website tags
 * become a normalised address, a website kind, a first score and reasons. The rows fix which tag
 * is read, how its text is split and normalised, which hosts count as no address, and which
 * domains count as social networks or site builders. domain_matches is then checked on its own for
 * whole-label suffix matching.
 */
#include <gtest/gtest.h>

#include "lib/host_names.h"
#include "osm/business_records.h"

namespace welm {
namespace {

using nlohmann::json;

struct WebsiteCase {
  const char* tags;  // the element's website tags, as JSON text
  const char* website;
  const char* kind;
  // Empty for a plain site or a builder; the rows expect 100 with the reason "Keine Website
  // gefunden" for no address, and 90 for a social network.
  std::optional<int> score;
  std::vector<std::string> reasons;
};

TEST(WebsiteTags, AddressKindAndFirstScore) {
  const std::vector<std::string> no_site = {"Keine Website gefunden"};
  const WebsiteCase cases[] = {
      {R"({})", "", "none", 100, no_site},
      {R"({"website":"baecker.de"})", "https://baecker.de/", "site", std::nullopt, {}},
      {R"({"website":"WWW.Baecker.DE/Start"})", "https://www.baecker.de/Start", "site", std::nullopt, {}},
      {R"({"website":"http://alt.de/seite?a=1"})", "http://alt.de/seite?a=1", "site", std::nullopt, {}},
      // The first tag that has text decides, even when it is no address.
      {R"({"website":"n/a","contact:website":"gut.de"})", "", "none", 100, no_site},
      {R"({"website":"","contact:website":"kontakt.de","url":"url.de"})", "https://kontakt.de/", "site", std::nullopt,
       {}},
      {R"({"website":7,"url":"url.de"})", "https://url.de/", "site", std::nullopt, {}},
      // Pieces split at ";", blank, tab and line feed; the first non-empty one counts.
      {R"({"website":"a.de; b.de"})", "https://a.de/", "site", std::nullopt, {}},
      {R"({"website":" \t\n;a.de"})", "https://a.de/", "site", std::nullopt, {}},
      {R"({"website":" ;\t\n"})", "", "none", 100, no_site},
      {R"({"website":"a.de,b.de"})", "https://a.de,b.de/", "site", std::nullopt, {}},
      // No dot in the host, a scheme in capitals, a bracketed IPv6 address: no website.
      {R"({"website":"localhost"})", "", "none", 100, no_site},
      {R"({"website":"HTTPS://gross.de"})", "", "none", 100, no_site},
      {R"({"website":"https://[2001:db8::1]/"})", "", "none", 100, no_site},
      {R"({"website":"https://"})", "", "none", 100, no_site},
      {R"({"website":"192.168.0.10"})", "https://192.168.0.10/", "site", std::nullopt, {}},
      {R"({"website":"bäcker-müller.de"})", "https://xn--bcker-mller-l8a23a.de/", "site", std::nullopt, {}},
      // Social networks, with any number of "www." and subdomains.
      {R"({"website":"https://www.facebook.com/baecker"})", "https://www.facebook.com/baecker", "social", 90,
       {"Nur Social Media (facebook.com)"}},
      {R"({"website":"www.www.instagram.com/x"})", "https://www.www.instagram.com/x", "social", 90,
       {"Nur Social Media (instagram.com)"}},
      {R"({"website":"m.facebook.com/x"})", "https://m.facebook.com/x", "social", 90,
       {"Nur Social Media (m.facebook.com)"}},
      {R"({"website":"x.com/laden"})", "https://x.com/laden", "social", 90, {"Nur Social Media (x.com)"}},
      {R"({"website":"https://wa.me/4952112345"})", "https://wa.me/4952112345", "social", 90,
       {"Nur Social Media (wa.me)"}},
      {R"({"website":"linktr.ee/laden"})", "https://linktr.ee/laden", "social", 90, {"Nur Social Media (linktr.ee)"}},
      // Only a dot before the domain makes a subdomain.
      {R"({"website":"notfacebook.com"})", "https://notfacebook.com/", "site", std::nullopt, {}},
      {R"({"website":"box.com"})", "https://box.com/", "site", std::nullopt, {}},
      // Site builders.
      {R"({"website":"https://cafe-eck.jimdofree.com"})", "https://cafe-eck.jimdofree.com/", "builder", std::nullopt,
       {}},
      {R"({"website":"www.jimdo.com"})", "https://www.jimdo.com/", "builder", std::nullopt, {}},
      {R"({"website":"laden.wixsite.com/home"})", "https://laden.wixsite.com/home", "builder", std::nullopt, {}},
      {R"({"website":"laden.business.site"})", "https://laden.business.site/", "builder", std::nullopt, {}},
      {R"({"website":"laden.npage.de"})", "https://laden.npage.de/", "builder", std::nullopt, {}},
      {R"({"website":"wixsite.com.example.de"})", "https://wixsite.com.example.de/", "site", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    // Every row uses the same node id and position, so only the website tags differ between rows;
    // the name is added to each row's tags after parsing.
    json element = {{"type", "node"}, {"id", 1}, {"lat", 52.0}, {"lon", 8.5}, {"tags", json::parse(c.tags)}};
    element["tags"]["name"] = "Laden";
    // A fresh DedupeSet per row keeps one row's business from affecting the next, since all rows
    // share the same id and position.
    DedupeSet seen;
    const auto business = business_from_element(element, seen, 52.0, 8.5);
    // ASSERT_TRUE returns from the whole test when a business is missing, so later rows go
    // unchecked instead of dereferencing an empty result.
    ASSERT_TRUE(business) << c.tags;
    EXPECT_EQ(business->website, c.website) << c.tags;
    EXPECT_STREQ(website_kind_text(business->kind), c.kind) << c.tags;
    EXPECT_EQ(business->score, c.score) << c.tags;
    EXPECT_EQ(business->reasons, c.reasons) << c.tags;
  }
}

// The domain must equal the host or follow a dot at the host's end, compared with exact letter
// case, so "myfacebook.com" and a host that only contains the domain earlier on do not match.
TEST(WebsiteTags, DomainMatchesOnlyWholeLabels) {
  EXPECT_TRUE(domain_matches("facebook.com", "facebook.com"));
  EXPECT_TRUE(domain_matches("de.facebook.com", "facebook.com"));
  EXPECT_FALSE(domain_matches("myfacebook.com", "facebook.com"));
  EXPECT_FALSE(domain_matches("facebook.com.de", "facebook.com"));
  EXPECT_FALSE(domain_matches("Facebook.com", "facebook.com"));
}

}  // namespace
}  // namespace welm
