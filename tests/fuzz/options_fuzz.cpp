// Fuzz entry for the option parser: the input, split at NUL bytes, is the
// argument list. The first byte, when present, picks whether the application
// has log fields and options of its own. The parser prints on most inputs;
// run with -close_fd_mask=3 to silence it (libFuzzer keeps its own report).
// A run result must be consistent: a whole size in range, a theme from the
// catalogue that is the active one, a verbosity of -1, 0 or 1, the log
// defaults where there is no log, the application's arguments in order.
#include "toolkit/options.h"
#include "toolkit/theme.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const uint8_t mode = size ? data[0] : 0;
    std::vector<std::string> args = {"prog"};
    std::string current;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    const std::vector<std::string> app_options = {"--demo", "--speed="};
    const std::vector<std::string> log_fields = {"width", "height", "theme"};
    PvOptions o;
    pv_theme_active_ref() = nullptr;
    const int r = pv_options_parse(int(args.size()), argv.data(), "Fuzz", "1", "d",
                                   (mode & 1) ? app_options : std::vector<std::string>{},
                                   (mode & 2) ? log_fields : std::vector<std::string>{}, o);
    if (r < 0 || r > 2) __builtin_trap();
    if (r != 0) return 0;
    // A size is given whole or not at all, and within its range.
    if ((o.width == 0) != (o.height == 0)) __builtin_trap();
    if (o.width != 0 && (o.width < 200 || o.width > 7680 || o.height < 150 || o.height > 4320))
        __builtin_trap();
    if (!(o.interval > 0)) __builtin_trap();
    // The theme is none or one of the catalogue's, and the active one.
    if (o.theme && (o.theme < kPvThemes || o.theme >= kPvThemes + kPvThemeCount)) __builtin_trap();
    if (o.theme != pv_theme_active_ref()) __builtin_trap();
    if (o.verbosity < -1 || o.verbosity > 1) __builtin_trap();
    // Without log fields the log options are refused, so the defaults stay.
    if (!(mode & 2) && (!o.log_file.empty() || o.interval != 5.0)) __builtin_trap();
    // The application's arguments are some of its own, in their order.
    size_t next = 1;
    for (const std::string& a : o.app_args) {
        while (next < args.size() && args[next] != a) ++next;
        if (next == args.size()) __builtin_trap();
        ++next;
    }
    return 0;
}
