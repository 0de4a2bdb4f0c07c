#pragma once
// Bodies compressed as servers send them.
#include <functional>
#include <string>

namespace welm::test {

// `window_bits` 15 + 16 gives gzip, 15 the zlib form that HTTP calls deflate.
std::string compress(const std::string& text, int window_bits);

inline std::string gzip(const std::string& text) { return compress(text, 15 + 16); }

// The gzip body of the pieces that `next` gives until it gives an empty one:
// a long answer compressed without ever being held whole.
std::string gzip_pieces(const std::function<std::string()>& next);

}  // namespace welm::test
