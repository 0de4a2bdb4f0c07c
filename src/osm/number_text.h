#pragma once
// Numbers written for other programs to read: never in the user's locale.
#include <string>

namespace welm {

// The shortest decimal text that reads back as the same double, in plain
// positional notation: 13 (not 13.0), 52.52, -0.5, never with an exponent.
std::string shortest_decimal(double value);

// Fixed notation with exactly six digits after the point, rounded to the
// nearest (an exact tie to the even digit): 52 gives "52.000000".
std::string six_decimals(double value);

}  // namespace welm
