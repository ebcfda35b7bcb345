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
//
// Numbers as the user writes them: a decimal separator other than the full
// stop (the comma of most of Europe, read from the user's settings by
// toolkit/xsystem.h's pv_user_decimal_separator) is read as well as the full
// stop, and shown in its place. No thousands separator is read. The default
// everywhere is the full stop alone, which is the C locale's.
#pragma once

#include <string>
#include <string_view>

// strtod over [begin, end) in the C locale, with C99's grammar: leading
// white space, a sign, then a decimal or hexadecimal number, "inf",
// "infinity" or "nan" with an optional "(n-char-sequence)", letters in any
// case. *stop is where the conversion ended, begin when nothing converted.
// Correctly rounded, and linear in the length of the input. The radix
// point is a full stop or, as well, the given decimal separator (one of
// them, once).
double pv_strtod(const char* begin, const char* end, const char** stop,
                 std::string_view decimal = ".");

// printf("%.6f", v) in the C locale, with "inf", "-inf", "nan" and "-nan"
// for the special values.
std::string pv_format_fixed6(double v);

// Whether a text can serve as a decimal separator: one to seven bytes of
// UTF-8 that can be typed, and nothing a number or a formula uses for
// anything else (digits, letters, signs, operators, parentheses, the
// colon, white space). pv_usable_separator gives the full stop for any
// other.
bool pv_decimal_separator_usable(std::string_view separator);
std::string pv_usable_separator(std::string_view separator);

// A number as the program shows it (format_number's text, the chart's
// labels: a full stop as the radix point) in the user's form: its full
// stop replaced by the separator.
std::string pv_localize_number(std::string shown, std::string_view separator);
