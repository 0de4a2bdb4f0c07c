/*
 * Number text through std::to_chars, which ignores the locale, written into a stack buffer long
 * enough for any double in fixed notation.
 */
#include "osm/number_text.h"

#include <array>
#include <charconv>

namespace welm {

namespace {

// Room for the longest fixed-notation double (about 310 integer digits).
using NumberBuffer = std::array<char, 400>;

}  // namespace

std::string shortest_decimal(double value) {
  NumberBuffer buffer;
  // With no precision, to_chars gives the shortest text that reads back the same; fixed rules out
  // an exponent, so 1e300 comes out as 301 digits.
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer.data(), end);
}

std::string six_decimals(double value) {
  NumberBuffer buffer;
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  if (error != std::errc()) return "0.000000";
  return std::string(buffer.data(), end);
}

}  // namespace welm
