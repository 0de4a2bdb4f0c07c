#pragma once
// What the fuzz targets share: the input as text, splitting it into parts, and
// a check that ends the run loudly when a property does not hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lib/unicode_text.h"

namespace welm::fuzz {

inline std::string_view input_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

struct Parts {
  std::string_view first;
  std::string_view rest;
};

// The text before the first `separator` and the text after it; without a
// separator the whole text is the rest.
inline Parts split_once(std::string_view text, std::string_view separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return {{}, text};
  return {text.substr(0, at), text.substr(at + separator.size())};
}

inline bool is_valid_utf8(std::string_view text) { return decode_utf8_lossy(text) == text; }

[[noreturn]] inline void property_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
  std::abort();
}

}  // namespace welm::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::welm::fuzz::property_failed(#condition, __FILE__, __LINE__))
