// Theme catalogue: twelve fixed colour palettes and the process-wide active
// theme, chosen once on the command line or through PAVLUNE_THEME.
//
// Components read the active theme once, in their constructors; a null active
// theme means "no theme", and each component then uses its own fallback
// colours.
#pragma once

#include <cstdint>

struct PvRgb8 {
    uint8_t r, g, b;
};

// One palette. Colour slots in order: bg, fg, surface, accent, selection,
// border, muted, then eleven extra colours that no component reads.
struct PvTheme {
    const char* name;         // the key matched by --theme and PAVLUNE_THEME
    const char* display_name; // human-readable; not printed by the listing
    const char* description;  // shown in the listing
    uint8_t dark;             // 1 for a dark palette
    PvRgb8 bg, fg, surface, accent, selection, border, muted;
    PvRgb8 extra[11];
};

constexpr int kPvThemeCount = 12;
extern const PvTheme kPvThemes[kPvThemeCount];

// The active theme: null until pv_theme_parse_cli picks one.
const PvTheme*& pv_theme_active_ref();

// Looks for theme arguments ("--theme NAME", "--theme=NAME", a bare
// "--theme") in argv, copies every other argument in order to out_argv (entry
// 0 is argv[0]; out_argv must have room for argc entries) and their count to
// out_argc. Without a theme argument the name comes from PAVLUNE_THEME.
// Returns 0 to go on (out_theme and the active theme set when a theme was
// chosen), 1 when the catalogue was printed on standard output, 2 after an
// error on standard error.
int pv_theme_parse_cli(int argc, char** argv, int* out_argc, char** out_argv,
                       const PvTheme** out_theme);
