// The user's regional settings that the toolkit asks for: the decimal
// separator.
#include "x11_win32.h"

extern "C" int pv_win32_decimal_separator(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // LOCALE_SDECIMAL holds at most four characters and the terminator.
    wchar_t separator[8] = {};
    const int units = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    if (units <= 1) return 0;
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, separator, units - 1, buffer, size - 1, nullptr, nullptr);
    if (n <= 0) return 0;
    buffer[n] = '\0';
    return n;
}
