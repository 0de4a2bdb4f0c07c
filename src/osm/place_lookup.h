#pragma once
// A place text typed by the user turned into a name and coordinates by the
// geocoder.
#include <string>
#include <string_view>

#include "lib/http_client.h"
#include "lib/result.h"

namespace welm {

struct ResolvedPlace {
  std::string name;  // the found place's city, else its name, else the text looked up
  double lat = 0;
  double lon = 0;
};

// Asks the geocoder at `origin` (scheme, host, port) for the first match of
// `place`, which the callers have trimmed and found non-empty. Fails with a
// German text for the user.
Result<ResolvedPlace, std::string> lookup_place(const HttpClient& client, const std::string& origin,
                                                std::string_view place);

// The geocoder's answer body read for `place`: the first match, or the German
// text of an invalid answer, of no match or of a match without coordinates.
Result<ResolvedPlace, std::string> read_place_answer(std::string_view body, std::string_view place);

}  // namespace welm
