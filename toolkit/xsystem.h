// What the program reads from and writes to the system besides the X
// display, beside the seam of toolkit/xlib.h: the user's decimal separator,
// and text for a console.
#pragma once

#include <cstdio>
#include <string>

// The decimal separator of the user's settings, as UTF-8: Windows'
// LOCALE_SDECIMAL; on the native build the LC_NUMERIC that the environment
// names (LC_ALL, LC_NUMERIC, LANG), read without changing the process's own
// locale, which stays "C". Empty when it cannot be read. It is the user's
// text: pv_usable_separator (number_text.h) decides whether it can serve.
std::string pv_user_decimal_separator();

// Writes UTF-8 text to stdout or stderr: to a Windows console as the
// characters it holds (a console shows bytes in its own code page, not
// UTF-8), to files and pipes as its bytes, unchanged, and flushed. False
// when it could not all be written.
bool pv_write_output(std::FILE* stream, const std::string& text);
