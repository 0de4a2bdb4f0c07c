#pragma once
// The product's version file, handed to the page as the server wrote it.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/http_client.h"
#include "lib/result.h"

namespace welm {

// GET <origin>/version.json: the parsed value, or the page's German text.
// Only a 2xx answer counts; an error page with a JSON body is no release.
Result<nlohmann::json, std::string> fetch_release_info(const HttpClient& client, const std::string& origin);

// A whole version file's text: its value, or the page's German text.
Result<nlohmann::json, std::string> read_release_info(std::string_view text);

}  // namespace welm
