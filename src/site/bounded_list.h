#pragma once
// The lists of an analysis: no empty texts, no repeats, a fixed maximum.
#include <cstddef>
#include <string>
#include <vector>

namespace welm::site {

// Appends `text` unless it is empty, the list holds `limit` texts or more,
// or the list holds it already (ASCII letters compared without case).
void push_unique(std::vector<std::string>& list, std::string text, size_t limit);

}  // namespace welm::site
