#pragma once
// The back end's shared state: written once at start-up, then only read.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/data_folder.h"
#include "lib/http_client.h"

namespace welm {

// Origins (scheme, host and port) of the outside services. Replaced only by
// the environment variables read once at start-up, for tests and development.
struct ServiceOrigins {
  std::vector<std::string> overpass;  // tried in order
  std::string photon;
  std::string release;  // the product's web host: version file and release feed

  static ServiceOrigins defaults();
  // WELM_OVERPASS_ORIGINS (space-separated), WELM_PHOTON_ORIGIN, WELM_RELEASE_ORIGIN.
  static ServiceOrigins from_environment();
};

struct AppState {
  // Found once, when the program takes its lock: every load and save goes there.
  DataFolder data_dir;
  std::shared_ptr<const HttpClient> api_client;
  std::shared_ptr<const HttpClient> site_client;
  ServiceOrigins origins;
};

}  // namespace welm
