#pragma once
// Whole numbers from fractions for what the user sees (sizes in the resize dialog, percent done)
// and for the filters' pixel arithmetic. Each rule has its own name (a half to the even
// neighbour, away from zero, or up); none depends on the direction the floating-point unit is
// set to. Inline: the filters and the raster library call them per pixel.
#include <math.h>  // roundeven

#include <climits>
#include <cmath>

namespace kalvora {

// The nearest whole number as a double; a half goes to the even neighbour (0.5 -> 0, 1.5 -> 2,
// -2.5 -> -2). A value that is whole already, infinite or no number comes back as it is.
inline double RoundHalfEvenWhole(double v) { return ::roundeven(v); }

namespace detail {
// round(v) for a v that rounds into int's range, else the nearest end of it and 0 for no number:
// checked before converting, as an int conversion of a double out of range is undefined.
template <typename Round>
inline int WithinInt(double v, Round round) {
  if (!(v > -2147483648.5 && v < 2147483647.5)) return std::isnan(v) ? 0 : v > 0 ? INT_MAX : INT_MIN;
  return round(v);
}
}  // namespace detail

// The nearest whole number; a half goes to the even neighbour, so that many halves do not all
// drift one way. Past the range of int it gives the nearest end of that range, and something
// that is no number gives 0.
inline int RoundHalfEven(double v) {
  return detail::WithinInt(v, [](double x) { return int(RoundHalfEvenWhole(x)); });
}

// The nearest whole number; a half goes away from zero (0.5 -> 1, -2.5 -> -3), as lround does
// but without its undefined result past long's range: for places whose stored or drawn results
// were made that way. Past the range of int it gives the nearest end of that range, and
// something that is no number gives 0.
inline int RoundHalfAwayFromZero(double v) {
  return detail::WithinInt(v, [](double x) {
    // Below 2^31 a double keeps every half exactly: the fraction decides alone.
    const int whole = int(x);
    const double rest = x - whole;
    return whole + int(rest >= 0.5) - int(rest <= -0.5);
  });
}

// The nearest whole number; a half goes up (-2.5 -> -2, -0.5 -> 0, 0.5 -> 1): the pixel that a
// point of the grid falls in, where pixel i reaches from i - 0.5 to just below i + 0.5. Past
// the range of int it gives the nearest end of that range, and something that is no number gives 0.
inline int RoundHalfUp(double v) {
  return detail::WithinInt(v, [](double x) {
    const double below = std::floor(x);
    return int(x - below >= 0.5 ? below + 1 : below);
  });
}

// How many percent of count are done, rounded half to even and kept within 0..100; 0 while
// there is nothing to count.
int PercentDone(long long done, long long count);

}  // namespace kalvora
