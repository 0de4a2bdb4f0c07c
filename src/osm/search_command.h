#pragma once
#include <cstddef>

#include "lib/call.h"

namespace welm {

// Far more than a 15 km search finds in the densest city: an answer with
// more elements than this that have a name, no brand and coordinates is
// refused before its records outgrow the memory.
inline constexpr size_t max_kept_elements = 100'000;

// `search` (place, radius, cats): the businesses of the chosen trades around
// a place, as a SearchResult, or one German error text.
void command_search(const Call& call);

}  // namespace welm
