// The common option parser. Arguments are examined strictly left to right and
// the first help, version or error ends the walk; theme arguments are only
// collected during the walk and decided afterwards, so a theme error appears
// only when everything else on the line was acceptable.
#include "options.h"

#include "diagnostics.h"
#include "theme.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>

namespace {

bool starts_with(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool is_option(const char* arg, const char* name) {
    const size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 && (arg[n] == '\0' || arg[n] == '=');
}

bool ends_with(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The geometry value as sscanf(value, "%dx%d%c") reads it, valid when exactly
// the two numbers convert: each number may have leading blanks and a sign, the
// 'x' must follow the width at once, and nothing may follow the height. Unlike
// sscanf, a number beyond the range of int is refused instead of being
// silently wrapped (glibc turns 4294967496 into 200).
bool scan_geometry(const char* value, int& width, int& height) {
    long n[2] = {0, 0};
    const char* p = value;
    for (int k = 0; k < 2; ++k) {
        char* end = nullptr;
        errno = 0;
        n[k] = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || n[k] < INT_MIN || n[k] > INT_MAX) return false;
        p = end;
        if (k == 0 && *p++ != 'x') return false;
    }
    if (*p != '\0') return false;
    width = int(n[0]);
    height = int(n[1]);
    return true;
}

} // namespace

std::string pv_options_usage(const char* app_name, const char* app_description,
                             const std::vector<std::string>& log_fields) {
    std::string u = "usage: ";
    u += app_name;
    u += " [common options] [app options]\n";
    if (app_description && *app_description) {
        u += app_description;
        u += "\n";
    }
    u += "common options:\n"
         "  --help                 show this help and exit 0 (no GUI)\n"
         "  --version              print app name + version and exit 0\n"
         "  --theme <name>         color theme (bare --theme lists themes, exit 0)\n"
         "  --theme=<name>         same; PAVLUNE_THEME env fallback, CLI wins\n"
         "  --geometry WxH         window size, 200x150..7680x4320\n"
         "  --fullscreen           fullscreen window\n"
         "  --screenshot FILE.png  capture own window after settle, then exit\n"
         "  --verbose / --quiet    log verbosity\n";
    if (log_fields.empty()) {
        u += "  --logging/--interval   not supported by this app (see README)\n";
    } else {
        u += "  --logging FILE.csv     CSV log (append; header timestamp,app,event";
        for (const std::string& f : log_fields) {
            u += ",";
            u += f;
        }
        u += ")\n  --interval SECONDS     logging sample interval (default 5, must be > 0)\n";
    }
    return u;
}

int pv_options_parse(int argc, char** argv, const char* app_name, const char* app_version,
                     const char* app_description, const std::vector<std::string>& app_options,
                     const std::vector<std::string>& log_fields, PvOptions& out) {
    std::vector<char*> theme_args;
    theme_args.push_back(argc > 0 ? argv[0] : const_cast<char*>(""));

    int i = 1;
    // The value of the current option: after its '=', or the next argument
    // unless that looks like another long option (a single '-' is a value).
    auto take_value = [&](std::string& value) {
        if (const char* eq = std::strchr(argv[i], '=')) {
            value = eq + 1;
            return true;
        }
        if (i + 1 < argc && !starts_with(argv[i + 1], "--")) {
            value = argv[++i];
            return true;
        }
        return false;
    };
    // The messages quote arguments, whose control characters are written
    // escaped so that they cannot drive the terminal.
    auto report_error = [&](const std::string& message) {
        const std::string usage = pv_options_usage(app_name, app_description, log_fields);
        std::fprintf(stderr, "error: %s\n%s", pv_escape_controls(message).c_str(), usage.c_str());
        return 2;
    };

    for (; i < argc; ++i) {
        const char* a = argv[i];
        std::string value;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::printf("%s", pv_options_usage(app_name, app_description, log_fields).c_str());
            return 1;
        } else if (std::strcmp(a, "--version") == 0) {
            std::printf("%s %s\n", app_name, app_version);
            return 1;
        } else if (is_option(a, "--theme")) {
            theme_args.push_back(argv[i]);
            if (std::strcmp(a, "--theme") == 0 && i + 1 < argc && !starts_with(argv[i + 1], "--"))
                theme_args.push_back(argv[++i]);
        } else if (is_option(a, "--geometry")) {
            if (!take_value(value)) return report_error("--geometry needs WxH");
            int w = 0, h = 0;
            if (!scan_geometry(value.c_str(), w, h) || w < 200 || w > 7680 || h < 150 || h > 4320)
                return report_error("invalid --geometry '" + value +
                                    "' (want WxH, 200x150..7680x4320)");
            out.width = w;
            out.height = h;
        } else if (std::strcmp(a, "--fullscreen") == 0) {
            out.fullscreen = true;
        } else if (is_option(a, "--screenshot")) {
            if (!take_value(value) || value.empty())
                return report_error("--screenshot needs a file");
            if (value.size() < 4 || !ends_with(value, ".png"))
                return report_error("invalid --screenshot '" + value + "' (want FILE.png)");
            out.screenshot = value;
        } else if (std::strcmp(a, "--verbose") == 0) {
            out.verbosity = 1;
        } else if (std::strcmp(a, "--quiet") == 0) {
            out.verbosity = -1;
        } else if (is_option(a, "--logging")) {
            if (log_fields.empty()) return report_error("--logging not supported by this app");
            if (!take_value(value) || value.empty()) return report_error("--logging needs a file");
            out.log_file = value;
        } else if (is_option(a, "--interval")) {
            if (log_fields.empty()) return report_error("--interval not supported by this app");
            if (!take_value(value)) return report_error("--interval needs seconds");
            char* end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            // fabs(NaN) <= DBL_MAX is false, so this also refuses NaN.
            if (value.empty() || *end != '\0' || !(std::fabs(v) <= DBL_MAX) || !(v > 0))
                return report_error("invalid --interval '" + value + "' (must be a number > 0)");
            out.interval = v;
        } else if (starts_with(a, "--")) {
            bool listed = false;
            for (const std::string& o : app_options) {
                if (o == a || (!o.empty() && o.back() == '=' && starts_with(a, o.c_str()))) {
                    listed = true;
                    break;
                }
            }
            if (!listed) return report_error(std::string("unknown option ") + a);
            out.app_args.push_back(a);
        } else {
            out.app_args.push_back(a);
        }
    }

    std::vector<char*> scratch(theme_args.size());
    int scratch_count = 0;
    const int r = pv_theme_parse_cli(int(theme_args.size()), theme_args.data(), &scratch_count,
                                     scratch.data(), &out.theme);
    return r == 1 || r == 2 ? r : 0;
}
