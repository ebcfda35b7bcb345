// Tabrisk: a small spreadsheet on the Pavlune toolkit.
//
// Start reading at main: it parses the command line (which also fixes the
// active theme), opens the display, and ends with the exit status.
//
//   0  normal end, and --help, --version, bare --theme
//   1  the display cannot be opened
//   2  a command-line usage error
#include "toolkit/options.h"
#include "toolkit/theme.h"
#include "toolkit/xlib.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    PvOptions options;
    {
        const std::vector<std::string> app_options;
        const std::vector<std::string> log_fields = {"width", "height", "theme"};
        const int r =
            pv_options_parse(argc, argv, "Tabrisk", "1.0.0", "Tabrisk spreadsheet demo for Pavlune",
                             app_options, log_fields, options);
        if (r == 1) return 0;
        if (r == 2) return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;

    XCloseDisplay(display);
    return 0;
}
