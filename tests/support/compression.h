#pragma once
// Bodies compressed as servers send them.
#include <string>

namespace welm::test {

// `window_bits` 15 + 16 gives gzip, 15 the zlib form that HTTP calls deflate.
std::string compress(const std::string& text, int window_bits);

inline std::string gzip(const std::string& text) { return compress(text, 15 + 16); }

}  // namespace welm::test
