// Common command-line options of every Pavlune application.
//
// An application fills a PvOptions with its defaults, then calls
// pv_options_parse first thing in main with its name, version, description,
// its own long options and the column names of its CSV log.
#pragma once

#include <string>
#include <vector>

struct PvTheme;

struct PvOptions {
    const PvTheme* theme = nullptr; // --theme, --theme=, PAVLUNE_THEME; not owned
    int width = 0;                  // --geometry; 0 = not given
    int height = 0;
    bool fullscreen = false;           // --fullscreen
    std::string screenshot;            // --screenshot FILE.png
    int verbosity = 0;                 // --verbose +1, --quiet -1; the later wins
    std::string log_file;              // --logging FILE.csv
    double interval = 5.0;             // --interval SECONDS
    std::vector<std::string> app_args; // everything that is not a common option
};

// Returns 0 to run, 1 after printing help, version or the theme list on
// standard output (exit 0), 2 after a usage error on standard error (exit 2).
// app_options lists the application's own long options: an entry matches
// exactly, or as a prefix when it ends in '='. An empty log_fields list means
// the application has no CSV log, and --logging and --interval are refused.
int pv_options_parse(int argc, char** argv, const char* app_name, const char* app_version,
                     const char* app_description, const std::vector<std::string>& app_options,
                     const std::vector<std::string>& log_fields, PvOptions& out);

// The usage text that --help prints and that follows every usage error.
std::string pv_options_usage(const char* app_name, const char* app_description,
                             const std::vector<std::string>& log_fields);
