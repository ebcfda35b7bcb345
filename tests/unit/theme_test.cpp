// The theme catalogue and its selection from the command line and the
// environment, alone and through the option parser.
#include "toolkit/options.h"
#include "toolkit/theme.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the theme table's stored values and how a theme is picked from the arguments and
// PAVLUNE_THEME. Each selection case goes through select(), which prepares the environment, calls
// pv_theme_parse_cli and returns its results and captured streams for comparison; the last test
// makes the same preparations around pv_options_parse. The variable and the pointer behind
// pv_theme_active_ref() outlive a call, so both are reset before each case and cleared again by
// the fixture. The catalogue text is compared whole: on stdout for a bare --theme, and on stderr
// after the error line for an unknown name.
const char* const kCatalogue =
    "Available themes (--theme <name> or PAVLUNE_THEME=<name>):\n"
    "  github-dark          GitHub Primer dark; most-installed VS Code color theme family. (dark)\n"
    "  one-dark             Atom One Dark blue-grey dark theme. (dark)\n"
    "  dracula              Dark purple-grey with candy-bright pink, purple, green and cyan. "
    "(dark)\n"
    "  monokai              Sublime-era olive-black with hot pink, lime and orange. (dark)\n"
    "  tokyo-night          Deep blue-black city-night palette with neon blue and violet. (dark)\n"
    "  catppuccin-mocha     Soothing pastel dark flavour of Catppuccin. (dark)\n"
    "  nord                 Arctic north-bluish polar-night and frost palette. (dark)\n"
    "  solarized-dark       CIELAB-designed low-contrast teal-on-navy classic. (dark)\n"
    "  gruvbox-dark         Warm retro-groove browns, cream, mustard and orange. (dark)\n"
    "  github-light         GitHub Primer light; familiar white and blue-grey. (light)\n"
    "  catppuccin-latte     Pastel light flavour of Catppuccin. (light)\n"
    "  solarized-light      Ink-on-cream Solarized counterpart sharing the accent set. (light)\n";

// Matches the whole name with case, as "nord" but not "Nord". The result points into kPvThemes
// itself, so the tests can compare it by address with the theme that was selected; an unknown key
// gives null.
const PvTheme* theme(const char* key) {
    for (const PvTheme& t : kPvThemes)
        if (std::strcmp(t.name, key) == 0) return &t;
    return nullptr;
}

// Packs red into bits 16 to 23, green into 8 to 15 and blue into the low byte: r 0x0d, g 0x11, b
// 0x17 give 0x0d1117, the form of the expected values below.
uint32_t hex(PvRgb8 c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// What one call left behind. The remaining arguments are kept as string copies because the buffers
// behind argv belong to select() and end with it.
struct Selected {
    int result;
    const PvTheme* out_theme;
    std::vector<std::string> rest;
    std::string out, err;
};

// Calls pv_theme_parse_cli directly, with PAVLUNE_THEME set to env (null:
// unset).
Selected select(std::vector<std::string> args, const char* env) {
    // The variable is set or removed on each call, as the value from the previous case would
    // otherwise still be in the process.
    if (env)
        test_setenv("PAVLUNE_THEME", env);
    else
        test_unsetenv("PAVLUNE_THEME");
    // Cleared first, so that an active theme found after the call was put there by this call.
    pv_theme_active_ref() = nullptr;
    // The program name must go in before any pointer is taken: inserting moves the strings and
    // would leave earlier pointers dangling.
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    // An empty argument still gets a valid pointer, to its terminator, so it reaches the call as
    // an argument of length zero and is not dropped.
    for (std::string& a : args) argv.push_back(&a[0]);
    // One slot for each argument passed in, which is enough when none of them is removed.
    std::vector<char*> out_argv(argv.size(), nullptr);
    // No valid count is negative, so the check for at least 1 below fails if the call never stores
    // one.
    int out_argc = -1;
    Selected s;
    s.out_theme = &kPvThemes[0]; // must be overwritten
    // The capture spans the call alone. It has to end before the checks, because the test
    // framework reports failures on stdout too.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    s.result =
        pv_theme_parse_cli(int(argv.size()), argv.data(), &out_argc, out_argv.data(), &s.out_theme);
    s.out = testing::internal::GetCapturedStdout();
    s.err = testing::internal::GetCapturedStderr();
    // These are EXPECT checks because the ASSERT forms return without a value, which does not
    // compile in a function that returns Selected.
    EXPECT_GE(out_argc, 1);
    EXPECT_STREQ(out_argv[0], "prog");
    for (int i = 1; i < out_argc; ++i) s.rest.push_back(out_argv[i]);
    return s;
}

class ThemeTest : public testing::Test {
  protected:
    // Also runs when a test stops early at a failed ASSERT, so the next test starts with no
    // variable and no active theme.
    void TearDown() override {
        test_unsetenv("PAVLUNE_THEME");
        pv_theme_active_ref() = nullptr;
    }
};

TEST_F(ThemeTest, CatalogueHoldsTheTwelvePalettes) {
    // Fatal, since the layout check at the end indexes record 6.
    ASSERT_EQ(kPvThemeCount, 12);
    // Spot checks of every slot kind, first and last records included.
    struct {
        const char* key;
        const char* display;
        bool dark;
        // Colours are packed as 0xRRGGBB. The seven named ones are slots 0 to 6, and extra[0] to
        // extra[10] follow as slots 7 to 17.
        uint32_t bg, fg, surface, accent, selection, border, muted, extra0, extra10;
    } cases[] = {
        {"github-dark", "GitHub Dark", true, 0x0d1117, 0xe6edf3, 0x161b22, 0x2f81f7, 0x1f6feb,
         0x30363d, 0x8b949e, 0x3fb950, 0xf778ba},
        {"dracula", "Dracula", true, 0x282a36, 0xf8f8f2, 0x343746, 0xbd93f9, 0x44475a, 0x44475a,
         0x6272a4, 0x50fa7b, 0xf8f8f2},
        {"nord", "Nord", true, 0x2e3440, 0xeceff4, 0x3b4252, 0x88c0d0, 0x434c5e, 0x4c566a, 0xd8dee9,
         0xa3be8c, 0x81a1c1},
        {"solarized-dark", "Solarized Dark", true, 0x002b36, 0x93a1a1, 0x073642, 0x268bd2, 0x073642,
         0x586e75, 0x839496, 0x859900, 0xd33682},
        {"github-light", "GitHub Light", false, 0xffffff, 0x1f2328, 0xf6f8fa, 0x0969da, 0xddf4ff,
         0xd0d7de, 0x59636e, 0x1a7f37, 0xbf3989},
        {"solarized-light", "Solarized Light", false, 0xfdf6e3, 0x586e75, 0xeee8d5, 0x268bd2,
         0xeee8d5, 0x93a1a1, 0x657b83, 0x6b7f00, 0xd33682},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const PvTheme* t = theme(c.key);
        // Stops the whole test, since the checks below dereference the pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->display_name, c.display);
        EXPECT_EQ(t->dark, c.dark ? 1 : 0);
        EXPECT_EQ(hex(t->bg), c.bg);
        EXPECT_EQ(hex(t->fg), c.fg);
        EXPECT_EQ(hex(t->surface), c.surface);
        EXPECT_EQ(hex(t->accent), c.accent);
        EXPECT_EQ(hex(t->selection), c.selection);
        EXPECT_EQ(hex(t->border), c.border);
        EXPECT_EQ(hex(t->muted), c.muted);
        EXPECT_EQ(hex(t->extra[0]), c.extra0);
        EXPECT_EQ(hex(t->extra[10]), c.extra10);
    }
    // The eighteen colours are one gap-free run of bytes in slot order.
    const uint8_t* bytes = &kPvThemes[6].bg.r;
    // Three bytes a colour: 6 * 3 + 0 = 18 is the red byte of 0xd8dee9. Padding or a changed slot
    // order would put another byte here.
    EXPECT_EQ(bytes[6 * 3 + 0], 0xd8);  // slot 6, muted, of nord
    // 17 * 3 + 2 = 53 is the last of the 54 bytes, the blue of extra[10], 0x81a1c1.
    EXPECT_EQ(bytes[17 * 3 + 2], 0xc1); // slot 17 of nord
}

TEST_F(ThemeTest, Selection) {
    const char* none = "";
    struct {
        std::vector<std::string> args;
        const char* env;
        // In these cases 0 comes with silent streams, 1 with the catalogue on stdout and 2 with an
        // error on stderr. The last value given decides: --theme=dracula followed by --theme nord
        // gives nord. A value on the command line also overrides the environment, even when it is
        // an error.
        int result;
        const char* chosen; // "" for no theme
        std::vector<std::string> rest;
        std::string out, err;
    } cases[] = {
        {{}, nullptr, 0, none, {}, "", ""},
        {{}, "dracula", 0, "dracula", {}, "", ""},
        {{}, "", 0, none, {}, "", ""},
        {{}, "bogus", 2, none, {}, "", std::string("error: unknown theme 'bogus'\n") + kCatalogue},
        {{"--theme", "nord"}, nullptr, 0, "nord", {}, "", ""},
        {{"--theme=nord"}, nullptr, 0, "nord", {}, "", ""},
        {{"--theme=nord"}, "dracula", 0, "nord", {}, "", ""},
        {{"x", "--theme", "nord", "y"}, nullptr, 0, "nord", {"x", "y"}, "", ""},
        {{"--theme=dracula", "--theme", "nord"}, nullptr, 0, "nord", {}, "", ""},
        {{"--theme=", "--theme", "nord"}, nullptr, 0, "nord", {}, "", ""},
        {{"--theme", "nord", "--theme="},
         nullptr,
         2,
         none,
         {},
         "",
         std::string("error: unknown theme ''\n") + kCatalogue},
        {{"--theme", "Nord"},
         nullptr,
         2,
         none,
         {},
         "",
         std::string("error: unknown theme 'Nord'\n") + kCatalogue},
        {{"--theme", "dark"},
         nullptr,
         2,
         none,
         {},
         "",
         std::string("error: unknown theme 'dark'\n") + kCatalogue},
        {{"--theme="},
         nullptr,
         2,
         none,
         {},
         "",
         std::string("error: unknown theme ''\n") + kCatalogue},
        {{"--theme="},
         "nord",
         2,
         none,
         {},
         "",
         std::string("error: unknown theme ''\n") + kCatalogue},
        // An empty argument after --theme is no error, and no theme at all:
        // not even the environment's.
        {{"--theme", ""}, "nord", 0, none, {}, "", ""},
        {{"--theme"}, nullptr, 1, none, {}, kCatalogue, ""},
        {{"--theme"}, "nord", 1, none, {}, kCatalogue, ""},
        {{"--theme", "--verbose"}, nullptr, 1, none, {"--verbose"}, kCatalogue, ""},
        // A bare --theme followed by a name given another way selects it.
        {{"--theme", "--theme=monokai"}, nullptr, 0, "monokai", {}, "", ""},
        {{"--theme=monokai", "--theme"}, nullptr, 0, "monokai", {}, "", ""},
        {{"--other"}, "one-dark", 0, "one-dark", {"--other"}, "", ""},
    };
    for (const auto& c : cases) {
        // A null env is replaced by a label, as a null pointer cannot be appended to a string.
        SCOPED_TRACE(testing::PrintToString(c.args) +
                     " PAVLUNE_THEME=" + (c.env ? c.env : "(unset)"));
#ifdef _WIN32
        if (c.env && !*c.env) continue; // the C runtime cannot hold an empty variable
#endif
        Selected s = select(c.args, c.env);
        EXPECT_EQ(s.result, c.result);
        EXPECT_EQ(s.rest, c.rest);
        EXPECT_EQ(s.out, c.out);
        EXPECT_EQ(s.err, c.err);
        const PvTheme* want = *c.chosen ? theme(c.chosen) : nullptr;
        EXPECT_EQ(s.out_theme, want);
        // The shared pointer must agree with the returned one, so a run that ends in 1 or 2 leaves
        // no theme active.
        EXPECT_EQ(pv_theme_active_ref(), want);
    }
}

// The parser collects theme arguments during its walk and hands them over
// afterwards, so a theme problem shows only when the rest of the line is good.
TEST_F(ThemeTest, ThroughTheOptionParser) {
    struct {
        std::vector<std::string> args;
        const char* env;
        // The last case shows the order of the stages: --help ends the run with 1 and the usage
        // text, and the unknown name before it is never reported.
        int result;
        const char* chosen;
        std::string out, err;
    } cases[] = {
        {{"--theme", "nord"}, nullptr, 0, "nord", "", ""},
        {{"--theme=nord", "--fullscreen"}, "dracula", 0, "nord", "", ""},
        {{}, "dracula", 0, "dracula", "", ""},
        {{"--theme"}, "dracula", 1, "", kCatalogue, ""},
        {{"--theme", "--verbose"}, nullptr, 1, "", kCatalogue, ""},
        {{"--theme", "Nord"},
         nullptr,
         2,
         "",
         "",
         std::string("error: unknown theme 'Nord'\n") + kCatalogue},
        {{"--theme="}, nullptr, 2, "", "", std::string("error: unknown theme ''\n") + kCatalogue},
        {{}, "bogus", 2, "", "", std::string("error: unknown theme 'bogus'\n") + kCatalogue},
        {{"--theme", "bogus", "--help"}, nullptr, 1, "", pv_options_usage("T", nullptr, {}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        if (c.env)
            test_setenv("PAVLUNE_THEME", c.env);
        else
            test_unsetenv("PAVLUNE_THEME");
        pv_theme_active_ref() = nullptr;
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "prog");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        // A new object for each case, so a theme stored by an earlier case cannot pass for this
        // one's.
        PvOptions o;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The "T" has to match the one given to pv_options_usage in the --help case, whose text is
        // compared whole.
        const int r = pv_options_parse(int(argv.size()), argv.data(), "T", "1", nullptr, {}, {}, o);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        // The theme in the options is checked for successful runs only; for results 1 and 2 the
        // case's chosen value is not consulted.
        if (r == 0) {
            EXPECT_EQ(o.theme, *c.chosen ? theme(c.chosen) : nullptr);
            EXPECT_EQ(pv_theme_active_ref(), o.theme);
        }
    }
}

} // namespace
