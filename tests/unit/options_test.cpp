// The common option parser: a table of command lines with the result, the
// fields and the exact output each must give, and the quoting of values in
// its messages and the theme selection's.
#include "toolkit/diagnostics.h"
#include "toolkit/options.h"
#include "toolkit/theme.h"
#include "test_env.h"
#include "usage_pin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tabrisk's usage, pinned once (usage_pin.h is made of the file the
// command-line test compares with `tabrisk --help`).
const std::string kUsage = kPinnedUsage;

// The usage of a program without log fields: `head`, then the common
// options, the logging lines replaced by the one that says they are not
// supported.
std::string usage_without_logging(const std::string& head) {
    // Both markers must be in kUsage, in this order. The text between them is kept and everything
    // from the logging line on is dropped. Without the first marker find gives npos and substr
    // throws; without the second the count is huge, so the logging lines would stay in.
    const size_t common = kUsage.find("common options:\n");
    const size_t logging = kUsage.find("  --logging FILE.csv");
    return head + kUsage.substr(common, logging - common) +
           "  --logging/--interval   not supported by this app (see README)\n";
}

// These names appear in the usage text after the fixed columns, and the tests compare that text
// with the pinned one, so a change here needs the same change in the pinned usage. An empty list
// instead turns logging off, as the tests without log fields show.
const std::vector<std::string> kLogFields = {"width", "height", "theme"};

// What one run of the parser gave: result is 0 when the program may go on, 1 when help or version
// was printed, 2 after an error. The two strings hold exactly what went to standard output and
// standard error.
struct Parsed {
    int result;
    PvOptions options;
    std::string out, err;
};

// Runs the parser on an argument vector built the way main receives it, capturing both streams.
// The default fields and description are those of the pinned usage, so a test that changes either
// can't compare with kUsage as it stands.
Parsed parse(std::vector<std::string> args, const std::vector<std::string>& app_options = {},
             const std::vector<std::string>& log_fields = kLogFields,
             const char* description = "Tabrisk spreadsheet demo for Pavlune") {
    // The program name goes in before any pointer is taken, because an insert can move the
    // strings. It counts as an argument: parse({"--help"}) passes a count of 2.
    args.insert(args.begin(), "tabrisk");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change until the parser
    // returns. An empty argument still gives a valid pointer, to its terminating null.
    for (std::string& a : args) argv.push_back(&a[0]);
    // The closing null is not part of the count, which is why the call below uses args.size() and
    // not argv.size().
    argv.push_back(nullptr);
    Parsed p;
    // Google Test allows one capture per stream at a time, so each capture started here has to be
    // ended below; a return in between would break the next call of parse.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.result = pv_options_parse(int(args.size()), argv.data(), "Tabrisk", "1.0.0", description,
                                app_options, log_fields, p.options);
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

// The full text expected on standard error: one message line, then the whole usage. It fits only
// calls that use parse's default log fields and description.
std::string usage_error(const std::string& message) { return "error: " + message + "\n" + kUsage; }

class OptionsTest : public testing::Test {
  protected:
    // The parser reads PAVLUNE_THEME even when there are no arguments, and an unknown name in it
    // gives result 2. A value from the developer's shell could therefore fail tests that have
    // nothing to do with themes. The active theme is reached through a reference and outlives a
    // test, so it is cleared too.
    void SetUp() override {
        test_unsetenv("PAVLUNE_THEME");
        pv_theme_active_ref() = nullptr;
    }
};

TEST_F(OptionsTest, NoArgumentsKeepsEveryDefault) {
    Parsed p = parse({});
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");
    const PvOptions& o = p.options;
    EXPECT_EQ(o.theme, nullptr);
    // Zero can't come from --geometry, whose smallest size is 200x150, so it tells a caller that
    // no size was given.
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.height, 0);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.screenshot, "");
    EXPECT_EQ(o.verbosity, 0);
    EXPECT_EQ(o.log_file, "");
    EXPECT_EQ(o.interval, 5.0);
    EXPECT_TRUE(o.app_args.empty());
}

// Theme names are not looked up while the arguments are walked: an unknown theme followed by
// --version still prints the version with result 1, though the same theme alone is an error. A
// geometry is checked as soon as it is reached, so a bad one before --help gives result 2.
TEST_F(OptionsTest, HelpAndVersionPrintOnStandardOutput) {
    struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--help"}, kUsage},
        {{"-h"}, kUsage},
        {{"--version"}, "Tabrisk 1.0.0\n"},
        // The first of them wins, and nothing after it is examined.
        {{"--version", "--help"}, "Tabrisk 1.0.0\n"},
        {{"--help", "--bogus"}, kUsage},
        {{"--theme", "dracula", "--help"}, kUsage},
        {{"--theme", "NoSuchTheme", "--version"}, "Tabrisk 1.0.0\n"},
        {{"--geometry", "800x600", "--version"}, "Tabrisk 1.0.0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, 1);
        EXPECT_EQ(p.out, c.out);
        EXPECT_EQ(p.err, "");
    }
}

// A following argument that starts with two dashes is not taken as a value, so the option counts
// as having none; "-1" has one dash and is taken, then refused by the range. An empty value after
// "=" is quoted as invalid for --geometry and --interval, but counts as a missing file for
// --screenshot and --logging. The large sizes are chosen to look valid if cut to 32 bits:
// 4294967496 is 2^32 + 200 and would become 200, and 4294967896 would become 600.
TEST_F(OptionsTest, UsageErrorsGoToStandardErrorWithTheUsage) {
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--geometry"}, "--geometry needs WxH"},
        {{"--geometry", "--fullscreen"}, "--geometry needs WxH"},
        {{"--geometry="}, "invalid --geometry '' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "800x600px"},
         "invalid --geometry '800x600px' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "800x600 "},
         "invalid --geometry '800x600 ' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "800 x600"},
         "invalid --geometry '800 x600' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "199x600"}, "invalid --geometry '199x600' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "7681x600"},
         "invalid --geometry '7681x600' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "800x149"}, "invalid --geometry '800x149' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "800x4321"},
         "invalid --geometry '800x4321' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "100x100"}, "invalid --geometry '100x100' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "800"}, "invalid --geometry '800' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "800X600"}, "invalid --geometry '800X600' (want WxH, 200x150..7680x4320)"},
        // Numbers past the range of int are refused, not wrapped into range.
        {{"--geometry", "4294967496x600"},
         "invalid --geometry '4294967496x600' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "800x4294967896"},
         "invalid --geometry '800x4294967896' (want WxH, 200x150..7680x4320)"},
        {{"--geometry", "99999999999999999999x600"},
         "invalid --geometry '99999999999999999999x600' (want WxH, 200x150..7680x4320)"},
        {{"--screenshot"}, "--screenshot needs a file"},
        {{"--screenshot="}, "--screenshot needs a file"},
        {{"--screenshot", "--verbose"}, "--screenshot needs a file"},
        {{"--screenshot", "shot.PNG"}, "invalid --screenshot 'shot.PNG' (want FILE.png)"},
        {{"--screenshot", "a.pn"}, "invalid --screenshot 'a.pn' (want FILE.png)"},
        {{"--screenshot=png"}, "invalid --screenshot 'png' (want FILE.png)"},
        {{"--logging"}, "--logging needs a file"},
        {{"--logging="}, "--logging needs a file"},
        {{"--interval"}, "--interval needs seconds"},
        {{"--interval", "--quiet"}, "--interval needs seconds"},
        {{"--interval="}, "invalid --interval '' (must be a number > 0)"},
        {{"--interval", "0"}, "invalid --interval '0' (must be a number > 0)"},
        {{"--interval", "-1"}, "invalid --interval '-1' (must be a number > 0)"},
        {{"--interval", "2s"}, "invalid --interval '2s' (must be a number > 0)"},
        {{"--interval", "inf"}, "invalid --interval 'inf' (must be a number > 0)"},
        {{"--interval", "nan"}, "invalid --interval 'nan' (must be a number > 0)"},
        {{"--interval", "1e999"}, "invalid --interval '1e999' (must be a number > 0)"},
        {{"--interval", "0.5 "}, "invalid --interval '0.5 ' (must be a number > 0)"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--"}, "unknown option --"},
        {{"--fullscreen=1"}, "unknown option --fullscreen=1"},
        {{"--verbose=2"}, "unknown option --verbose=2"},
        {{"--help=x"}, "unknown option --help=x"},
        {{"--version=1"}, "unknown option --version=1"},
        {{"--themes"}, "unknown option --themes"},
        {{"--geometryx"}, "unknown option --geometryx"},
        // The first error ends the walk: a later help is never seen.
        {{"--bogus", "--version"}, "unknown option --bogus"},
        {{"--geometry", "1x1", "--help"},
         "invalid --geometry '1x1' (want WxH, 200x150..7680x4320)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, 2);
        EXPECT_EQ(p.out, "");
        // Comparing the whole stream also proves that just one message is printed, with nothing
        // before it or after the usage.
        EXPECT_EQ(p.err, usage_error(c.message));
    }
}

// Leading spaces and a plus sign before a number are accepted, while anything after it is refused:
// "800x 600" passes here and "800x600 " fails in the table above. A repeated option keeps its last
// value. --verbose and --quiet set the level and don't add up, so both together end at 1 or -1,
// never 0. Only the first "=" splits name from value, so "--logging=a=b" stores "a=b".
TEST_F(OptionsTest, ValidValuesAreStored) {
    // Every row gives all the fields, those it leaves alone at their defaults, so an option that
    // writes into another one's field fails as well.
    struct Expect {
        std::vector<std::string> args;
        int width, height;
        bool fullscreen;
        std::string screenshot;
        int verbosity;
        std::string log_file;
        double interval;
    } cases[] = {
        {{"--geometry", "800x600"}, 800, 600, false, "", 0, "", 5.0},
        {{"--geometry=800x600"}, 800, 600, false, "", 0, "", 5.0},
        {{"--geometry", "800x 600"}, 800, 600, false, "", 0, "", 5.0},
        {{"--geometry", " 800x600"}, 800, 600, false, "", 0, "", 5.0},
        {{"--geometry", "+800x+600"}, 800, 600, false, "", 0, "", 5.0},
        {{"--geometry", "200x150"}, 200, 150, false, "", 0, "", 5.0},
        {{"--geometry", "7680x4320"}, 7680, 4320, false, "", 0, "", 5.0},
        {{"--geometry", "640x480", "--geometry=1024x768"}, 1024, 768, false, "", 0, "", 5.0},
        {{"--fullscreen"}, 0, 0, true, "", 0, "", 5.0},
        {{"--screenshot", "shot.png"}, 0, 0, false, "shot.png", 0, "", 5.0},
        {{"--screenshot=.png"}, 0, 0, false, ".png", 0, "", 5.0},
        {{"--screenshot", "-x.png"}, 0, 0, false, "-x.png", 0, "", 5.0},
        {{"--verbose"}, 0, 0, false, "", 1, "", 5.0},
        {{"--quiet"}, 0, 0, false, "", -1, "", 5.0},
        {{"--verbose", "--quiet"}, 0, 0, false, "", -1, "", 5.0},
        {{"--quiet", "--verbose"}, 0, 0, false, "", 1, "", 5.0},
        {{"--logging", "out.csv"}, 0, 0, false, "", 0, "out.csv", 5.0},
        {{"--logging=a=b"}, 0, 0, false, "", 0, "a=b", 5.0},
        {{"--interval", "2"}, 0, 0, false, "", 0, "", 2.0},
        {{"--interval=0.5"}, 0, 0, false, "", 0, "", 0.5},
        {{"--interval", "1e-3"}, 0, 0, false, "", 0, "", 0.001},
        {{"--interval", " 3"}, 0, 0, false, "", 0, "", 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed p = parse(c.args);
        // A failure here leaves the whole test, so later rows are not tried; the parser's own
        // message is shown as the reason.
        ASSERT_EQ(p.result, 0) << p.err;
        EXPECT_EQ(p.out + p.err, "");
        EXPECT_EQ(p.options.width, c.width);
        EXPECT_EQ(p.options.height, c.height);
        EXPECT_EQ(p.options.fullscreen, c.fullscreen);
        EXPECT_EQ(p.options.screenshot, c.screenshot);
        EXPECT_EQ(p.options.verbosity, c.verbosity);
        EXPECT_EQ(p.options.log_file, c.log_file);
        EXPECT_EQ(p.options.interval, c.interval);
        EXPECT_TRUE(p.options.app_args.empty());
    }
}

// Arguments without two leading dashes pass through even though no application options are
// declared, including a lone dash and an empty string. The common options are taken out from
// between them. "-v" is no short form of --verbose: it is handed on like any other word.
TEST_F(OptionsTest, OtherArgumentsAreKeptInOrder) {
    Parsed p = parse({"-x", "file.csv", "-", "", "--fullscreen", "-v", "--verbose", "word"});
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.options.app_args,
              (std::vector<std::string>{"-x", "file.csv", "-", "", "-v", "word"}));
    EXPECT_TRUE(p.options.fullscreen);
}

TEST_F(OptionsTest, ApplicationOptionsMatchExactlyOrByPrefix) {
    // An entry ending in "=" matches by prefix, with a value that may be empty; the others must
    // match in full. Thus "--speed=" accepts "--speed=3" but not "--speed", and "--demo" refuses
    // "--demo=1". The entry "--" is an exact one too: as a prefix it would let "--spee" through.
    const std::vector<std::string> app_options = {"--demo", "--speed=", "--"};
    Parsed ok = parse({"--demo", "--speed=3", "x", "--speed=", "--"}, app_options);
    ASSERT_EQ(ok.result, 0) << ok.err;
    EXPECT_EQ(ok.options.app_args,
              (std::vector<std::string>{"--demo", "--speed=3", "x", "--speed=", "--"}));

    struct {
        const char* arg;
    } refused[] = {{"--demo=1"}, {"--demos"}, {"--speed"}, {"--spee"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arg);
        Parsed p = parse({c.arg}, app_options);
        EXPECT_EQ(p.result, 2);
        EXPECT_EQ(p.err, usage_error(std::string("unknown option ") + c.arg));
    }
}

TEST_F(OptionsTest, WithoutLogFieldsLoggingIsRefusedAndTheUsageSaysSo) {
    const std::string usage = usage_without_logging("usage: Demo [common options] [app options]\n");
    // A null and an empty description must both leave out the description line, with no blank line
    // in its place. The cast gives both list elements one type, which the loop needs to deduce its
    // list.
    for (const char* description : {static_cast<const char*>(nullptr), ""})
        EXPECT_EQ(pv_options_usage("Demo", description, {}), usage);

    // The refusal comes before the value is looked at: --logging without a file and an interval of
    // 0 get the same "not supported" message, not the ones about a missing file or a bad number.
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--logging", "out.csv"}, "--logging not supported by this app"},
        {{"--logging"}, "--logging not supported by this app"},
        {{"--interval=2"}, "--interval not supported by this app"},
        {{"--interval", "0"}, "--interval not supported by this app"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed p = parse(c.args, {}, {}, "Tabrisk spreadsheet demo for Pavlune");
        EXPECT_EQ(p.result, 2);
        // Everything before the common options, the usage line and the description, is taken from
        // the pinned text, so only the logging lines differ from it.
        const std::string expected =
            usage_without_logging(kUsage.substr(0, kUsage.find("common options:\n")));
        EXPECT_EQ(p.err, "error: " + c.message + "\n" + expected);
    }
}

TEST_F(OptionsTest, UsageListsTheLogFieldsAfterTheFixedColumns) {
    // One field is enough to show the joining: "a" follows "event" after a comma. The closing
    // bracket and the next option in the second search prove that nothing comes after it.
    const std::string u = pv_options_usage("App", "Desc", {"a"});
    EXPECT_NE(u.find("usage: App [common options] [app options]\nDesc\ncommon options:\n"),
              std::string::npos);
    EXPECT_NE(u.find("(append; header timestamp,app,event,a)\n  --interval SECONDS"),
              std::string::npos);
}

// Messages that quote a value write its control characters escaped
// (pv_escape_controls): the function over a table of hostile and harmless
// values, then each hostile value in each message that quotes one.
struct Escaped {
    const char* what;
    // Strings and not C strings, because an input may hold a NUL; such a row must give its length,
    // or the text would end at the NUL. Equal in and out mark a harmless value, and hostile()
    // relies on that.
    std::string in, out;
};

// Adjacent literals end a \x escape before a character that is a hex digit.
// clang-format off
const Escaped kEscaped[] = {
    {"plain text", "nord 800x600 shot.png", "nord 800x600 shot.png"},
    {"empty", "", ""},
    {"clear screen, cursor home", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
    {"window title (OSC, BEL)", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
    {"colour, then reset", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
    {"line breaks and tab", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
    {"NUL, SOH, Ctrl-Z, US", std::string("\0\x01\x1a\x1f", 4), "\\x00\\x01\\x1a\\x1f"},
    {"DEL", "x\x7fy", "x\\x7fy"},
    {"C1 CSI in UTF-8", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
    {"C1 NEL and OSC in UTF-8", "\xc2\x85\xc2\x9d", "\\xc2\\x85\\xc2\\x9d"},
    {"C1 CSI as a bare byte", "\x9b" "31m", "\\x9b31m"},
    {"first and last C1 bytes", "\x80\x9f", "\\x80\\x9f"},
    {"no-break space (U+00A0) is text", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
    {"letters beyond ASCII", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xe6\x97\xa5",
     "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xe6\x97\xa5"},
    {"four-byte sequence", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    {"Windows path, backslashes kept", "C:\\Users\\x1b\\a.png", "C:\\Users\\x1b\\a.png"},
    {"bytes of Latin-1 text kept", "caf\xe9", "caf\xe9"},
    {"cut sequence: its C1-range byte escaped", "\xe2\x82", "\xe2\\x82"},
    {"overlong ESC", "\xc0\x9b", "\xc0\\x9b"},
    {"surrogate", "\xed\xa0\x80", "\xed\xa0\\x80"},
};
// clang-format on

TEST(EscapeControls, Table) {
    // A byte from 0x80 to 0x9f is kept only inside a valid longer UTF-8 sequence. In the full
    // three-byte e2 82 ac the 82 stays, but in the cut e2 82 it is escaped while e2 is kept. A
    // valid two-byte sequence for a C1 control has both its bytes escaped.
    for (const Escaped& e : kEscaped) EXPECT_EQ(pv_escape_controls(e.in), e.out) << e.what;
}

// The hostile values that can stand in an argument (no NUL).
std::vector<const Escaped*> hostile() {
    // The pointers lead into kEscaped, which lives as long as the program. A value with a NUL is
    // left out because an argument ends at its first NUL, so the parser would never see the rest.
    std::vector<const Escaped*> v;
    for (const Escaped& e : kEscaped)
        if (e.in != e.out && e.in.find('\0') == std::string::npos) v.push_back(&e);
    return v;
}

// Each value has to make its argument invalid, or no message would quote it. A new row in kEscaped
// that starts with two dashes or ends in ".png" would change what some of these cases test.
TEST_F(OptionsTest, EveryQuotingMessageEscapesControls) {
    for (const Escaped* e : hostile()) {
        const std::string& v = e->in;
        const std::string& x = e->out;
        const struct {
            std::vector<std::string> args;
            // Set only for the case that passes the theme through the environment, which has no
            // arguments at all.
            const char* env;
            std::string first_line;
        } cases[] = {
            {{"--geometry", v},
             nullptr,
             "error: invalid --geometry '" + x + "' (want WxH, 200x150..7680x4320)"},
            {{"--geometry=800x600" + v},
             nullptr,
             "error: invalid --geometry '800x600" + x + "' (want WxH, 200x150..7680x4320)"},
            {{"--screenshot=" + v},
             nullptr,
             "error: invalid --screenshot '" + x + "' (want FILE.png)"},
            {{"--interval", "1" + v},
             nullptr,
             "error: invalid --interval '1" + x + "' (must be a number > 0)"},
            {{"--" + v}, nullptr, "error: unknown option --" + x},
            {{"--theme=" + v}, nullptr, "error: unknown theme '" + x + "'"},
            {{"--theme", v}, nullptr, "error: unknown theme '" + x + "'"},
            {{}, v.c_str(), "error: unknown theme '" + x + "'"},
        };
        for (const auto& c : cases) {
            // The environment case has an empty args, so its first element may be read only when
            // env is null.
            SCOPED_TRACE(std::string(e->what) + ", " + (c.env ? "PAVLUNE_THEME" : c.args[0]));
            if (c.env) test_setenv("PAVLUNE_THEME", c.env);
            const Parsed p = parse(c.args);
            // Cleared right after the run, before the next case can pick it up; clearing a
            // variable that was not set changes nothing.
            test_unsetenv("PAVLUNE_THEME");
            EXPECT_EQ(p.result, 2);
            // Cutting at the first line break is itself part of the check: if the break in "a\nb"
            // were printed raw, the line would end early and differ from the expected one. The
            // text after the first line is not compared here.
            EXPECT_EQ(p.err.substr(0, p.err.find('\n')), c.first_line);
        }
    }
}

} // namespace
