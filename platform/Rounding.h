#pragma once
// Whole numbers from fractions for what the user sees (sizes in the resize dialog, percent done).
namespace kalvora {

// The nearest whole number; a half goes to the even neighbour (0.5 -> 0, 1.5 -> 2, -2.5 -> -2),
// so that many halves do not all drift one way. Past the range of int it gives the nearest end
// of that range, and something that is no number gives 0.
int RoundHalfEven(double v);

}  // namespace kalvora
