#pragma once
// Whole numbers from fractions for what the user sees (sizes in the resize dialog, percent done)
// and for the filters' pixel arithmetic.
#include <cmath>

namespace kalvora {

// The nearest whole number as a double; a half goes to the even neighbour (0.5 -> 0, 1.5 -> 2,
// -2.5 -> -2), whatever rounding direction the floating-point unit is set to. A value that is
// whole already, infinite or no number comes back as it is. Inline: the filters call it per pixel.
inline double RoundHalfEvenWhole(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return v;  // 2^52: every double from here on is whole
  const double below = std::floor(v), rest = v - below;
  if (rest != 0.5) return rest > 0.5 ? below + 1 : below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

// The nearest whole number; a half goes to the even neighbour, so that many halves do not all
// drift one way. Past the range of int it gives the nearest end of that range, and something
// that is no number gives 0.
int RoundHalfEven(double v);

// The nearest whole number; a half goes away from zero (0.5 -> 1, -2.5 -> -3), as lround does
// but without its undefined result past long's range and whatever rounding direction the
// floating-point unit is set to: for places whose stored or drawn results were made that way.
// Past the range of int it gives the nearest end of that range, and something that is no number
// gives 0.
int RoundHalfAwayFromZero(double v);

// How many percent of count are done, rounded as above and kept within 0..100; 0 while there
// is nothing to count.
int PercentDone(long long done, long long count);

}  // namespace kalvora
