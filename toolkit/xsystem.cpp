/*
 * Reads the user's decimal separator and writes text out, with one body per platform; both writers
 * share a plain write and flush, which on Windows serves whatever the console call does not take.
 */
#include "toolkit/xsystem.h"

#include "toolkit/xlib.h"

namespace {

bool write_bytes(std::FILE* stream, const std::string& text) {
    // The flush counts towards the result because fwrite may only fill the buffer, so a full disk
    // can first show here.
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

} // namespace

#ifdef _WIN32

std::string pv_user_decimal_separator() {
    char separator[32];
    const int n = pv_win32_decimal_separator(separator, int(sizeof separator));
    return n > 0 ? std::string(separator, size_t(n)) : std::string();
}

bool pv_write_output(std::FILE* stream, const std::string& text) {
    const int fd = stream == stdout ? 1 : stream == stderr ? 2 : 0;
    // What the C runtime holds goes first, then the text to the console.
    if (!fd || std::fflush(stream) != 0) return write_bytes(stream, text);
    const int written = pv_win32_write_console(fd, text.data(), text.size());
    // Zero falls back to plain bytes; a negative result is a failure and is not tried again.
    return written == 0 ? write_bytes(stream, text) : written > 0;
}

#else

#include <langinfo.h>
#include <locale.h>

std::string pv_user_decimal_separator() {
    locale_t numbers = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
    if (!numbers) return std::string();
    const char* radix = nl_langinfo_l(RADIXCHAR, numbers);
    // Copied before freelocale, since the radix string belongs to the locale object and may go
    // with it.
    const std::string separator = radix ? radix : "";
    freelocale(numbers);
    return separator;
}

bool pv_write_output(std::FILE* stream, const std::string& text) {
    return write_bytes(stream, text);
}

#endif
