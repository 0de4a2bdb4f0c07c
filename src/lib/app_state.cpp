/*
 * Builds the origins of the outside services: fixed defaults, each of which a non-empty
 * environment variable can replace once at start-up.
 */
#include "lib/app_state.h"

#include <cstdlib>
#include <sstream>

namespace welm {

ServiceOrigins ServiceOrigins::defaults() {
  return {{"https://overpass-api.de", "https://overpass.kumi.systems"},
          "https://photon.komoot.io",
          std::string("https://") + WELM_WEB_HOST};
}

ServiceOrigins ServiceOrigins::from_environment() {
  ServiceOrigins origins = defaults();
  // An unset or empty variable keeps the default; the list is split on white space, so "a  b"
  // gives two origins, and a value of only spaces keeps the default list.
  if (const char* overpass = std::getenv("WELM_OVERPASS_ORIGINS"); overpass && *overpass) {
    std::istringstream words(overpass);
    std::vector<std::string> list;
    for (std::string word; words >> word;) list.push_back(word);
    if (!list.empty()) origins.overpass = list;
  }
  if (const char* photon = std::getenv("WELM_PHOTON_ORIGIN"); photon && *photon) origins.photon = photon;
  if (const char* release = std::getenv("WELM_RELEASE_ORIGIN"); release && *release) origins.release = release;
  return origins;
}

}  // namespace welm
