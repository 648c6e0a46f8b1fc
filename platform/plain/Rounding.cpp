#include "Rounding.h"

namespace kalvora {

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
