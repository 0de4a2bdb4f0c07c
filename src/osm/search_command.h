#pragma once
#include "lib/call.h"

namespace welm {

// `search` (place, radius, cats): the businesses of the chosen trades around
// a place, as a SearchResult, or one German error text.
void command_search(const Call& call);

}  // namespace welm
