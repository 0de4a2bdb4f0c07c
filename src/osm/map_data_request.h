#pragma once
// Posting the query to the map-data servers, one after the other, until one
// gives a whole answer.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/http_client.h"
#include "lib/result.h"

namespace welm {

// The parsed answer of the first server (origins in order, each with
// "/api/interpreter") that answers whole; else the German text of the last
// failure.
Result<nlohmann::json, std::string> query_map_data(const HttpClient& client, const std::vector<std::string>& origins,
                                                   const std::string& query);

// A whole answer text of a server that answered with success: the answer, or
// the German text of an answer that is invalid or was cut short.
Result<nlohmann::json, std::string> read_map_data_answer(std::string_view text);

}  // namespace welm
