/*
 * Computes great-circle distance by the haversine formula, and compares doubles in the IEEE total
 * order by ranking their bit patterns.
 */
#include "osm/distance.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace welm {

double distance_km(double lat1, double lon1, double lat2, double lon2) {
  constexpr double radians_per_degree = 0.017453292519943295;
  const double sin_half_lat = std::sin((lat2 - lat1) * radians_per_degree * 0.5);
  const double sin_half_lon = std::sin((lon2 - lon1) * radians_per_degree * 0.5);
  const double a = sin_half_lat * sin_half_lat + std::cos(lat1 * radians_per_degree) *
                                                     std::cos(lat2 * radians_per_degree) *
                                                     (sin_half_lon * sin_half_lon);
  // 12742 is the diameter, so this is 2R·asin(√a); antipodes give a = 1 and 12742·π/2 ≈ 20015 km.
  return 12742.0 * std::asin(std::sqrt(a));
}

bool total_order_less(double a, double b) {
  // Flipping the magnitude bits of negatives makes the bit patterns sort as signed integers.
  const auto key = [](double value) {
    auto bits = std::bit_cast<int64_t>(value);
    // -0.0 has only the sign bit, INT64_MIN, which turns into -1 and so sorts before +0 at key 0.
    return bits < 0 ? bits ^ INT64_MAX : bits;
  };
  return key(a) < key(b);
}

}  // namespace welm
