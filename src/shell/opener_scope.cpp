#include "shell/opener_scope.h"

namespace welm {

bool in_opener_scope(std::string_view url) {
  // Patterns are matched as written: case-sensitive prefixes, "*" any rest.
  for (const std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (url.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace welm
