#include "Rounding.h"

#include <limits>

namespace kalvora {

int RoundHalfEven(double v) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  if (std::isnan(v)) return 0;
  // Checked before converting: an int conversion of a double out of range is undefined.
  if (v >= double(kMax)) return kMax;
  if (v <= double(kMin)) return kMin;
  return int(RoundHalfEvenWhole(v));
}

int RoundHalfAwayFromZero(double v) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  if (std::isnan(v)) return 0;
  if (v >= double(kMax)) return kMax;
  if (v <= double(kMin)) return kMin;
  // Below 2^31 a double keeps every half exactly: the fraction decides alone.
  const double whole = std::trunc(v), rest = std::fabs(v - whole);
  return int(whole) + (rest >= 0.5 ? (v < 0 ? -1 : 1) : 0);
}

int PercentDone(long long done, long long count) {
  if (count <= 0 || done <= 0) return 0;
  if (done >= count) return 100;
  // In whole numbers: a quotient in floating point would round after the unit's direction.
  const __int128 scaled = __int128(done) * 100;
  const long long q = static_cast<long long>(scaled / count), r = static_cast<long long>(scaled % count);
  const bool up = r > count - r || (r == count - r && q % 2 != 0);
  return int(up ? q + 1 : q);
}

}  // namespace kalvora
