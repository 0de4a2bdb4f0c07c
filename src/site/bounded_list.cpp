/*
 * Appends a text to a capped list, skipping empty texts, a full list and any entry equal ignoring
 * ASCII case.
 */
#include "site/bounded_list.h"

#include "lib/ascii_text.h"

namespace welm::site {

void push_unique(std::vector<std::string>& list, std::string text, size_t limit) {
  if (text.empty() || list.size() >= limit) return;
  for (const auto& listed : list) {
    if (equals_ignoring_ascii_case(listed, text)) return;
  }
  list.push_back(std::move(text));
}

}  // namespace welm::site
