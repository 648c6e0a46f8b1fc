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

TEST(Rounding, HalvesAwayFromZeroAndClampedToInt) {
  const Case cases[] = {  // by hand: the nearest whole number, a half away from zero
      {0.0, 0},     {0.4, 0},      {0.5, 1},     {0.49999999999999994, 0}, {1.5, 2},
      {2.5, 3},     {-0.5, -1},    {-0.4, 0},    {-2.5, -3},    {-2.6, -3},
      {12.5, 13},   {254.5, 255},  {2147483646.5, 2147483647}, {-2147483647.5, kMin},
      {1e10, kMax}, {-1e10, kMin}, {HUGE_VAL, kMax}, {-HUGE_VAL, kMin}, {std::nan(""), 0},
  };
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    RoundingDirection direction(mode);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", value " << c.v);
      EXPECT_EQ(kalvora::RoundHalfAwayFromZero(c.v), c.expected);
    }
  }
}

TEST(Rounding, HalvesUpAndClampedToInt) {
  const Case cases[] = {  // by hand: the nearest whole number, a half up
      {0.0, 0},       {0.4, 0},        {0.5, 1},         {0.49999999999999994, 0}, {1.5, 2},   {2.5, 3},
      {-0.5, 0},      {-0.6, -1},      {-1.5, -1},       {-2.5, -2},    {-2.4, -2},    {-0.49999999999999994, 0},
      {254.5, 255},   {2147483646.5, 2147483647},       {2147483647.5, kMax},  {-2147483648.5, kMin},
      {-2147483648.4, kMin}, {1e10, kMax}, {-1e10, kMin}, {HUGE_VAL, kMax}, {-HUGE_VAL, kMin}, {std::nan(""), 0},
  };
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    RoundingDirection direction(mode);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", value " << c.v);
      EXPECT_EQ(kalvora::RoundHalfUp(c.v), c.expected);
    }
  }
}

TEST(Rounding, WholeValuesHalveToEvenInEveryDirection) {
  struct Whole {
    double v, expected;  // by hand
  } cases[] = {
      {0.4, 0},   {0.5, 0},    {0.6, 1},   {1.4, 1},     {1.5, 2},     {2.5, 2},
      {-0.6, -1}, {-1.5, -2},  {-2.5, -2}, {-2.4, -2},   {254.5, 254}, {255.5, 256},
      {4503599627370495.5, 4503599627370496.0},  // the last half below 2^52
      {4503599627370497.0, 4503599627370497.0},  {1e300, 1e300},  {-HUGE_VAL, -HUGE_VAL},
  };
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    RoundingDirection direction(mode);
    for (const Whole& c : cases) EXPECT_EQ(kalvora::RoundHalfEvenWhole(c.v), c.expected) << "mode " << mode << ", " << c.v;
    EXPECT_TRUE(std::isnan(kalvora::RoundHalfEvenWhole(std::nan(""))));
  }
}

TEST(Rounding, PercentDoneIsRoundedAndKeptWithinAHundred) {
  struct Percent {
    long long done, count;
    int expected;  // by hand: done / count * 100, a half to the even one, within 0..100
  } cases[] = {
      {0, 0, 0},   {5, 0, 0},       {5, -3, 0},    {0, 8, 0},     {1, 8, 12},  {3, 8, 38},  {1, 3, 33},
      {2, 3, 67},  {1, 200, 0},     {3, 200, 2},   {8, 8, 100},   {9, 8, 100}, {-1, 8, 0},
      {4999999999LL, 10000000000LL, 50},
  };
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
    RoundingDirection direction(mode);
    for (const Percent& c : cases)
      EXPECT_EQ(kalvora::PercentDone(c.done, c.count), c.expected) << "mode " << mode << ", " << c.done << "/" << c.count;
  }
}
