// Shorter forms of a number, for places narrower than its full text: a
// narrow cell, a chart's axis. Both round on the number's decimal digits,
// its first 15 significant ones (all a double holds for certain), halves
// away from zero: 0.15 rounds to 0.2 as it was typed, and every C runtime
// gives the same digits. The point is always ".".
#pragma once

#include <string>

// Fixed notation with at most `decimals` places, trailing zeros and a bare
// point removed: 2733.333, -0.00012, 10000 for 9999.9996 at three places.
// Empty when the rounded number shows no significant digit (0.0001 at two
// places), and for 0 and values that are not finite.
std::string pv_fixed_form(double v, int decimals);

// Exponent notation with at most `decimals` places in the mantissa,
// trailing zeros and a bare point removed, the exponent signed and of at
// least two digits: 1.2E+15, -3.4E-07, 1E+308. "0" for 0; empty for values
// that are not finite.
std::string pv_exponent_form(double v, int decimals);
