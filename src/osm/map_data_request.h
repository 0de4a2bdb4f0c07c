#pragma once
// Posting the query to the map-data servers, one after the other, until one
// gives a whole answer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/http_client.h"
#include "osm/map_answer_reader.h"

namespace welm {

// Far beyond the largest answer of a 15 km search (the servers' own limit):
// a search reads no longer answer, and what it keeps of one, its records,
// takes no more memory than this either.
inline constexpr size_t max_answer_bytes = 512ull * 1024 * 1024;

// Asks the servers (origins in order, each with "/api/interpreter") until
// one answers whole; the elements of each answer go to `sink` while it
// arrives (each attempt begins with a restart). Nothing when an answer was
// read whole, else the German text of the last failure.
std::optional<std::string> query_map_data(const HttpClient& client, const std::vector<std::string>& origins,
                                          const std::string& query, ElementSink& sink);

}  // namespace welm
