// Number conversions of the C library, made to behave alike on every C
// runtime the toolkit is built against.
//
// The cell model classifies typed text with strtod in the C locale and shows
// numbers in the fixed notation of printf's "%.6f". The Windows runtime that
// mingw-w64 links differs from C99 in both: its strtod accepts any bytes
// inside "nan(...)", returns infinity for a long mantissa whose exponent
// brings it back into range, and takes quadratic time on long fractions;
// its printf spells a negative NaN "nan". These functions give the C99
// results on both platforms.
#pragma once

#include <string>

// strtod over [begin, end) in the C locale, with C99's grammar: leading
// white space, a sign, then a decimal or hexadecimal number, "inf",
// "infinity" or "nan" with an optional "(n-char-sequence)", letters in any
// case. *stop is where the conversion ended, begin when nothing converted.
// Correctly rounded, and linear in the length of the input.
double pv_strtod(const char* begin, const char* end, const char** stop);

// printf("%.6f", v) in the C locale, with "inf", "-inf", "nan" and "-nan"
// for the special values.
std::string pv_format_fixed6(double v);
