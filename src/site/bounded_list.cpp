#include "site/bounded_list.h"

#include <algorithm>

namespace welm::site {

namespace {

char ascii_lower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

bool equal_ignoring_ascii_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace

void push_unique(std::vector<std::string>& list, std::string text, size_t limit) {
  if (text.empty() || list.size() >= limit) return;
  for (const auto& listed : list) {
    if (equal_ignoring_ascii_case(listed, text)) return;
  }
  list.push_back(std::move(text));
}

}  // namespace welm::site
