// Rounding halves to the even neighbour, at the ends of int's range and beyond.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "Rounding.h"

namespace {
constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();

struct Case {
  double v;
  int expected;  // by hand: the nearest whole number, a half to the even one, clamped to int
};
const Case kCases[] = {
    {0.0, 0},           {0.4, 0},          {0.5, 0},           {0.6, 1},
    {1.5, 2},           {2.5, 2},          {3.5, 4},           {-0.5, 0},
    {-1.5, -2},         {-2.5, -2},        {-2.6, -3},         {49.999, 50},
    {12.5, 12},         {2147483646.5, 2147483646},            {2147483646.7, kMax},
    {-2147483647.5, kMin},                 {2147483647.0, kMax}, {2147483647.5, kMax},
    {1e10, kMax},       {-1e10, kMin},     {1e300, kMax},      {-1e300, kMin},
    {HUGE_VAL, kMax},   {-HUGE_VAL, kMin}, {std::nan(""), 0},
};

// The result may not depend on the direction the floating-point unit rounds in.
class RoundingDirection {
 public:
  explicit RoundingDirection(int mode) : old_(std::fegetround()) { std::fesetround(mode); }
  ~RoundingDirection() { std::fesetround(old_); }
 private:
  int old_;
};
}  // namespace

TEST(Rounding, HalvesToEvenAndClampedToInt) {
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    RoundingDirection direction(mode);
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", value " << c.v);
      EXPECT_EQ(kalvora::RoundHalfEven(c.v), c.expected);
    }
  }
}
