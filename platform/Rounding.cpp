#include "Rounding.h"

#include <cmath>
#include <limits>

namespace kalvora {

int RoundHalfEven(double v) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  if (std::isnan(v)) return 0;
  // Checked before converting: an int conversion of a double out of range is undefined.
  if (v >= double(kMax)) return kMax;
  if (v <= double(kMin)) return kMin;
  // Not std::nearbyint: that follows whatever rounding direction the floating-point unit is set to.
  const double below = std::floor(v), rest = v - below;
  const bool up = rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0);
  return int(up ? below + 1 : below);
}

}  // namespace kalvora
