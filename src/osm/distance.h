#pragma once

namespace welm {

// Haversine distance in kilometres on a sphere of 12742 km diameter; angles
// in degrees. Used for search distances and route legs alike.
double distance_km(double lat1, double lon1, double lat2, double lon2);

// The IEEE 754 total order: -0 before +0, NaNs at the ends by their sign.
bool total_order_less(double a, double b);

}  // namespace welm
