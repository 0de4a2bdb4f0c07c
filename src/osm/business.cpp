/*
 * Builds the ordered JSON record of one business, whose keys keep the insertion order written here
 * rather than sorting alphabetically.
 */
#include "osm/business.h"

namespace welm {

nlohmann::ordered_json business_json(const Business& business) {
  nlohmann::ordered_json record;
  record["id"] = business.id;
  record["name"] = business.name;
  record["type"] = business.type;
  record["address"] = business.address;
  record["city"] = business.city;
  record["phone"] = business.phone;
  record["email"] = business.email;
  record["website"] = business.website;
  record["kind"] = website_kind_text(business.kind);
  // An unscored business gets an explicit null instead of a missing key, so the page can test the
  // score without first checking that it exists.
  record["score"] = business.score ? nlohmann::ordered_json(*business.score) : nlohmann::ordered_json(nullptr);
  record["reasons"] = business.reasons;
  record["lat"] = business.lat;
  record["lon"] = business.lon;
  record["km"] = business.km;
  record["category"] = business.category;
  record["hours"] = business.hours;
  record["facts"] = business.facts;
  return record;
}

}  // namespace welm
