// The chart: its ranges, ticks and number texts without a display; its
// geometry and drawing with pixels read back, mostly through the empty style
// (`bare`), where nothing draws text and text measures 8 pixels a byte.
#include "widget_fixture.h"

#include "toolkit/widgets/graph.h"
#include "toolkit/xf/draw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The colours without a theme.
constexpr uint32_t kBg = 0xffffff, kGrid = 0xe1e1e1, kAxis = 0x969696;
constexpr Srgb kLineColor{50, 100, 200};
constexpr uint32_t kLine = 0x3264c8;
constexpr Srgb kUpColor{0, 150, 0}, kDownColor{200, 30, 30};
constexpr uint32_t kUp = 0x009600, kDown = 0xc81e1e;

XGraph::Series line(std::vector<double> values, std::string name = "s", Srgb color = kLineColor) {
    XGraph::Series s;
    s.name = std::move(name);
    s.color = color;
    s.values = std::move(values);
    return s;
}

XGraph::Series bars(int kind, std::vector<XGraphBar> b) {
    XGraph::Series s;
    s.name = "bars";
    s.kind = kind;
    s.color = Srgb{1, 2, 3};
    s.bars = std::move(b);
    return s;
}

// A chart without display or data, for the computations that need neither.
XGraph offline(int w = 600, int h = 682) {
    XGraph g(nullptr, 0, 0, nullptr, nullptr, 0, 0, w, h);
    g.series.clear();
    g.x_labels.clear();
    return g;
}

// ---- Number texts ----

TEST(GraphFmtTest, Table) {
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {3, "3"},          {2.5, "2.5"},
        {1.0 / 3, "0.33"}, {-0.001, "-0"},
        {-0.0, "-0"},      {0, "0"},
        {100, "100"},      {1234.5678, "1234.57"},
        {0.1, "0.1"},      {1.005, "1"}, // 1.00499999999999989...
        {-2.25, "-2.25"},  {1e21, "1000000000000000000000"},
        {-1e-300, "-0"},   {kNaN, "nan"},
        {-kNaN, "-nan"},   {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(XGraph::fmt(c.v), c.text) << c.v;
}

// The exact decimal expansion, of any length: no fixed-size buffer.
TEST(GraphFmtTest, HugeValuesInFull) {
    const std::string e300 =
        "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371"
        "3750804478640437044438328838781769425232353604305756447921847867069828483872009265758037"
        "3783023379478809005936895323497079994508111903896764088007465274278014249457925878882005"
        "6842838115669472196386865459400540160";
    ASSERT_EQ(e300.size(), 301u);
    EXPECT_EQ(XGraph::fmt(1e300), e300);
    EXPECT_EQ(XGraph::fmt(-1e300), "-" + e300);
    EXPECT_EQ(XGraph::fmt(DBL_MAX).size(), 309u);
}

// ---- Ticks ----

std::vector<std::string> labels(const std::vector<double>& ticks) {
    std::vector<std::string> out;
    for (double t : ticks) out.push_back(XGraph::fmt(t));
    return out;
}

TEST(GraphTicksTest, OneTwoFiveSteps) {
    using L = std::vector<std::string>;
    const struct {
        double lo, hi;
        L expected;
    } cases[] = {
        {0, 1, {"0", "0.2", "0.4", "0.6", "0.8", "1"}},
        {-0.3, 0.3, {"-0.2", "-0.1", "0", "0.1", "0.2"}},                       // step 0.1
        {-0.5, 5, {"0", "1", "2", "3", "4", "5"}},                              // ceil(-0.5) is -0
        {0, 20, {"0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20"}}, // raw 3.33: 2
        {0, 21, {"0", "5", "10", "15", "20"}},                                  // raw 3.5: step 5
        {0, 45, {"0", "10", "20", "30", "40"}},                                 // raw 7.5: step 10
        {10, 16, {"10", "11", "12", "13", "14", "15", "16"}},                   // raw 1: step 1
        {-7, -1, {"-7", "-6", "-5", "-4", "-3", "-2", "-1"}},                   // all negative
        {0.003, 0.0062, {"0", "0", "0", "0", "0.01", "0.01", "0.01"}},          // 2 decimals
    };
    for (const auto& c : cases)
        EXPECT_EQ(labels(XGraph::ticks(c.lo, c.hi)), c.expected) << c.lo << ".." << c.hi;
}

// Every tick is k * step exactly, and the one at zero is +0: a running sum
// drifts (0.1 + 0.2) and an axis crossing zero would show "-0".
TEST(GraphTicksTest, MultiplesOfTheStepAndAnExactZero) {
    for (double lo : {-0.3, -0.7, -1.1, -0.05, -3.3, -1234.5, -0.5})
        for (double hi : {0.3, 0.9, 2.2, 0.01, 7.7, 4321.0}) {
            const std::vector<double> t = XGraph::ticks(lo, hi);
            ASSERT_GE(t.size(), 2u) << lo << ".." << hi;
            // The step is 1, 2, 5 or 10 times a power of ten, the power read
            // exactly from its decimal text.
            const double rough = t[1] - t[0];
            const int e = int(std::floor(std::log10(rough)));
            const double power = std::stod("1e" + std::to_string(e));
            const double step = std::round(rough / power) * power;
            bool zero = false;
            for (double v : t) {
                const double k = std::round(v / step);
                EXPECT_EQ(v, k * step) << lo << ".." << hi << " tick " << v;
                EXPECT_NE(XGraph::fmt(v), "-0") << lo << ".." << hi;
                if (v == 0) {
                    zero = true;
                    EXPECT_FALSE(std::signbit(v)) << lo << ".." << hi;
                }
            }
            EXPECT_TRUE(zero) << lo << ".." << hi;
        }
}

// The loop ends where the step is below the resolution of the range's
// doubles, and gives nothing for a range that is not finite or increasing.
TEST(GraphTicksTest, DegenerateRanges) {
    const double e7 = 1e7;
    const std::vector<double> tight =
        XGraph::ticks(std::nextafter(e7, 0.0), std::nextafter(e7, kInf));
    EXPECT_GE(tight.size(), 1u);
    EXPECT_LE(tight.size(), 3u);
    const std::vector<double> far =
        XGraph::ticks(std::nextafter(1e300, 0.0), std::nextafter(1e300, kInf));
    EXPECT_LE(far.size(), 3u);
    const struct {
        double lo, hi;
    } empty[] = {{1, 1}, {2, 1}, {kNaN, 1}, {0, kNaN}, {0, kInf}, {-kInf, 0}, {0, 5e-324}};
    for (const auto& c : empty)
        EXPECT_TRUE(XGraph::ticks(c.lo, c.hi).empty()) << c.lo << ".." << c.hi;
    // lo / step underflows to 0 here: the tick at 0 lies below the range.
    const std::vector<double> above = XGraph::ticks(4.7630181173459654e-192, 4.6e295);
    ASSERT_FALSE(above.empty());
    EXPECT_GE(above.front(), 4.7630181173459654e-192);
    EXPECT_DOUBLE_EQ(above.front(), 1e295);
    const std::vector<double> wide = XGraph::ticks(-DBL_MAX / 4, DBL_MAX / 4);
    EXPECT_GE(wide.size(), 2u);
    EXPECT_LE(wide.size(), size_t(XGraph::max_ticks));
    for (double t : wide) EXPECT_TRUE(std::isfinite(t));
}

// Tick labels as the chart writes them, where fmt's two decimals do not
// tell the ticks apart or would not fit: more decimals, or the exponent form
// with as few digits as do; the ticks of a flat series all read as its
// value. Here a label fits in up to 14 characters.
TEST(GraphTicksTest, LabelsTellTheTicksApart) {
    const auto fits = [](const std::string& t) { return t.size() <= 14; };
    const struct {
        const char* what;
        double lo, hi;
        std::vector<std::string> labels;
    } cases[] = {
        {"fmt's own", 850, 3300, {"1000", "1500", "2000", "2500", "3000"}},
        {"steps of 0.005",
         0.0076,
         0.0524,
         {"0.01", "0.015", "0.02", "0.025", "0.03", "0.035", "0.04", "0.045", "0.05"}},
        {"steps of 0.000005",
         0.000005,
         0.000031,
         {"0.00001", "0.000015", "0.00002", "0.000025", "0.00003"}},
        {"too wide in full",
         -1e20,
         5e20,
         {"-1E+20", "0", "1E+20", "2E+20", "3E+20", "4E+20", "5E+20"}},
        {"two digits to tell them apart",
         1.15e50,
         1.95e50,
         {"1.2E+50", "1.3E+50", "1.4E+50", "1.5E+50", "1.6E+50", "1.7E+50", "1.8E+50", "1.9E+50"}},
        {"flat at 5", 5 - 1e-9, 5 + 1e-9, std::vector<std::string>(11, "5")},
        {"a span wider than a double",
         -1.12e308,
         1.12e308,
         {"-1E+308", "-5E+307", "0", "5E+307", "1E+308"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(XGraph::tick_labels(XGraph::ticks(c.lo, c.hi), fits), c.labels);
    }
    EXPECT_TRUE(XGraph::tick_labels({}, fits).empty());
}

// Legend and readout values: fmt's up to 1e15, the exponent form beyond.
TEST(GraphFmtTest, ValueText) {
    EXPECT_EQ(XGraph::value_text(3200), "3200");
    EXPECT_EQ(XGraph::value_text(-1e15), "-1000000000000000");
    EXPECT_EQ(XGraph::value_text(1.23456789e20), "1.23457E+20");
    EXPECT_EQ(XGraph::value_text(-1e308), "-1E+308");
    EXPECT_EQ(XGraph::value_text(kInf), "inf");
    EXPECT_EQ(XGraph::value_text(kNaN), "nan");
}

// ---- Vertical range ----

TEST(GraphRangeTest, Table) {
    const double m3 = 2 * 0.06 + 1e-9; // the margin of 1..3
    const struct Case {
        const char* name;
        std::function<void(XGraph&)> setup;
        bool exact; // lo and hi below are exact; else only the invariants hold
        double lo, hi;
    } cases[] = {
        {"no series", [](XGraph&) {}, true, 0, 1},
        {"flat 5",
         [](XGraph& g) {
             g.series = {line({5, 5, 5})};
         },
         true, 5 - 1e-9, 5 + 1e-9},
        {"1..3",
         [](XGraph& g) {
             g.series = {line({1, 2, 3})};
         },
         true, 1 - m3, 3 + m3},
        {"four of 1e7",
         [](XGraph& g) {
             g.series = {line({1e7, 1e7, 1e7, 1e7})};
         },
         false, 0, 0},
        {"four of 1e300",
         [](XGraph& g) {
             g.series = {line({1e300, 1e300, 1e300, 1e300})};
         },
         false, 0, 0},
        {"-DBL_MAX..DBL_MAX: the margin stops at the largest doubles",
         [](XGraph& g) {
             g.series = {line({-DBL_MAX, DBL_MAX})};
         },
         true, -DBL_MAX, DBL_MAX},
        {"-1e308..1e308: a span wider than a double, with its margin",
         [](XGraph& g) {
             g.series = {line({-1e308, 1e308})};
         },
         true, -1e308 - (1e308 * 0.12 + 1e-9), 1e308 + (1e308 * 0.12 + 1e-9)},
        {"view_count beyond the data",
         [](XGraph& g) {
             g.series = {line({1, 2, 3})};
             g.view_count = 1000;
         },
         true, 1 - m3, 3 + m3},
        {"view of items 1 and 2",
         [](XGraph& g) {
             g.series = {line({100, 1, 3, -100})};
             g.view_start = 1;
             g.view_count = 2;
         },
         true, 1 - m3, 3 + m3},
        {"fractional view_start takes the partial items",
         [](XGraph& g) {
             g.series = {line({1, 2, 3, 100})};
             g.view_start = 0.5;
             g.view_count = 2;
         },
         true, 1 - m3, 3 + m3},
        {"NaN view_start is 0",
         [](XGraph& g) {
             g.series = {line({1, 3})};
             g.view_start = kNaN;
         },
         true, 1 - m3, 3 + m3},
        {"view far before the data",
         [](XGraph& g) {
             g.series = {line({1, 3})};
             g.view_start = -1e300;
         },
         true, 0, 1},
        {"view far after the data",
         [](XGraph& g) {
             g.series = {line({1, 3})};
             g.view_start = 1e300;
         },
         true, 0, 1},
        {"non-finite values skipped",
         [](XGraph& g) {
             g.series = {line({kNaN, 1, kInf, 3, -kInf})};
         },
         true, 1 - m3, 3 + m3},
        {"only non-finite values",
         [](XGraph& g) {
             g.series = {line({kNaN, kInf, -kInf})};
         },
         true, 0, 1},
        {"bars: low and high, a bar with a NaN price skipped",
         [](XGraph& g) {
             g.series = {bars(2, {{2, 3, 1, 2.5}, {kNaN, 100, -100, 1}})};
         },
         true, 1 - m3, 3 + m3},
        {"a line series reads values, not bars",
         [](XGraph& g) {
             XGraph::Series s = line({1, 3});
             s.bars = {{50, 60, 40, 55}};
             g.series = {s};
         },
         true, 1 - m3, 3 + m3},
        {"fixed 0..1",
         [](XGraph& g) {
             g.series = {line({-50, 50})};
             g.auto_y = false;
         },
         true, 0, 1},
        {"fixed -2..5",
         [](XGraph& g) {
             g.auto_y = false;
             g.y_min = -2;
             g.y_max = 5;
         },
         true, -2, 5},
        {"fixed y_max == y_min: flat at y_min",
         [](XGraph& g) {
             g.auto_y = false;
             g.y_min = g.y_max = 3;
         },
         true, 3 - 1e-9, 3 + 1e-9},
        {"fixed y_max < y_min: flat at y_min",
         [](XGraph& g) {
             g.auto_y = false;
             g.y_min = 3;
             g.y_max = 1;
         },
         true, 3 - 1e-9, 3 + 1e-9},
        {"fixed NaN..1: flat at y_max",
         [](XGraph& g) {
             g.auto_y = false;
             g.y_min = kNaN;
         },
         true, 1 - 1e-9, 1 + 1e-9},
        {"fixed inf..-inf: flat at 0",
         [](XGraph& g) {
             g.auto_y = false;
             g.y_min = kInf;
             g.y_max = -kInf;
         },
         true, -1e-9, 1e-9},
        {"fixed range of a span wider than a double: as it stands",
         [](XGraph& g) {
             g.auto_y = false;
             g.y_min = -DBL_MAX;
             g.y_max = DBL_MAX;
         },
         true, -DBL_MAX, DBL_MAX},
        {"fixed 1e300..1e300",
         [](XGraph& g) {
             g.auto_y = false;
             g.y_min = g.y_max = 1e300;
         },
         false, 0, 0},
    };
    for (const Case& c : cases) {
        XGraph g = offline();
        c.setup(g);
        double lo = kNaN, hi = kNaN;
        g.y_range(lo, hi);
        if (c.exact) {
            EXPECT_EQ(lo, c.lo) << c.name;
            EXPECT_EQ(hi, c.hi) << c.name;
        }
        EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi) && lo < hi)
            << c.name << ": " << lo << ".." << hi;
        const std::vector<double> t = XGraph::ticks(lo, hi);
        EXPECT_LE(t.size(), size_t(XGraph::max_ticks)) << c.name;
        for (size_t k = 0; k < t.size(); ++k) {
            EXPECT_TRUE(lo <= t[k] && t[k] <= hi) << c.name << " tick " << t[k];
            if (k) {
                EXPECT_LT(t[k - 1], t[k]) << c.name;
            }
        }
    }
}

TEST(GraphRangeTest, FlatAtLargeMagnitudes) {
    for (double v : {1e7, 1e300, -1e300, DBL_MAX, 5e-324}) {
        XGraph g = offline();
        g.series = {line({v, v, v, v})};
        double lo, hi;
        g.y_range(lo, hi);
        // Around the value itself; at the largest double only below it.
        EXPECT_LT(lo, v) << v;
        if (v < DBL_MAX) {
            EXPECT_GT(hi, v) << v;
        } else {
            EXPECT_EQ(hi, v);
        }
    }
    // 1e7 +- 1e-9 rounds to the neighbouring doubles themselves.
    XGraph g = offline();
    g.series = {line({1e7, 1e7, 1e7, 1e7})};
    double lo, hi;
    g.y_range(lo, hi);
    EXPECT_EQ(lo, std::nextafter(1e7, 0.0));
    EXPECT_EQ(hi, std::nextafter(1e7, kInf));
}

// ---- Construction ----

TEST(GraphDemoTest, ContentAndDefaults) {
    ThemeScope no_theme(nullptr);
    XGraph g(nullptr, 0, 0, nullptr, nullptr, 600, 92, 600, 682);
    EXPECT_EQ((std::vector<int>{g.x1, g.y1, g.x2, g.y2}), (std::vector<int>{600, 92, 1200, 774}));
    EXPECT_EQ(g.class_name, "XGraph");
    EXPECT_EQ(g.text, "Graph");
    EXPECT_TRUE(g.style_name.empty());
    EXPECT_TRUE(g.visible && g.enabled && !g.focused && g.auto_y && !g.hover);
    EXPECT_EQ(g.view_start, 0);
    EXPECT_EQ(g.view_count, 0);
    EXPECT_EQ(g.y_min, 0);
    EXPECT_EQ(g.y_max, 1);
    EXPECT_EQ(g.min_axis_width, 56);
    EXPECT_EQ(g.axis_width, 56);
    EXPECT_EQ(g.x_label_height, 20);
    EXPECT_EQ(g.bg_color, (Srgb{255, 255, 255}));
    EXPECT_EQ(g.grid_color, (Srgb{225, 225, 225}));
    EXPECT_EQ(g.axis_color, (Srgb{150, 150, 150}));

    ASSERT_EQ(g.series.size(), 2u);
    const XGraph::Series& demo = g.series[0];
    EXPECT_EQ(demo.name, "DEMO");
    EXPECT_EQ(demo.kind, 2);
    EXPECT_EQ(demo.color, (Srgb{60, 60, 60}));
    EXPECT_EQ(demo.up_color, (Srgb{0, 150, 0}));
    EXPECT_EQ(demo.down_color, (Srgb{200, 30, 30}));
    EXPECT_TRUE(demo.values.empty());
    ASSERT_EQ(demo.bars.size(), 48u);
    // The generator's first and last bars, computed independently.
    const XGraphBar& b0 = demo.bars[0];
    EXPECT_EQ(b0.open, 100.0);
    EXPECT_EQ(b0.high, 101.14646809289833);
    EXPECT_EQ(b0.low, 99.19002655110324);
    EXPECT_EQ(b0.close, 100.78068544572282);
    const XGraphBar& b47 = demo.bars[47];
    EXPECT_EQ(b47.open, 112.61787285988953);
    EXPECT_EQ(b47.high, 113.40371227149267);
    EXPECT_EQ(b47.low, 110.35754753257852);
    EXPECT_EQ(b47.close, 111.46368480483414);
    for (size_t i = 1; i < 48; ++i) EXPECT_EQ(demo.bars[i].open, demo.bars[i - 1].close) << i;

    const XGraph::Series& ma = g.series[1];
    EXPECT_EQ(ma.name, "MA(5)");
    EXPECT_EQ(ma.kind, 0);
    EXPECT_EQ(ma.color, (Srgb{230, 126, 34}));
    ASSERT_EQ(ma.values.size(), 48u);
    EXPECT_EQ(ma.values[0], b0.close);
    EXPECT_EQ(ma.values[1], (b0.close + demo.bars[1].close) / 2);
    double last5 = 0;
    for (size_t i = 43; i < 48; ++i) last5 += demo.bars[i].close;
    EXPECT_DOUBLE_EQ(ma.values[47], last5 / 5);

    ASSERT_EQ(g.x_labels.size(), 48u);
    EXPECT_EQ(g.x_labels[0], "9:30");
    EXPECT_EQ(g.x_labels[1], "10:00");
    EXPECT_EQ(g.x_labels[2], "10:30");
    EXPECT_EQ(g.x_labels[47], "33:00");

    double lo, hi;
    g.y_range(lo, hi);
    const double m = (114.78356639301737 - 97.99791253395183) * 0.06 + 1e-9;
    EXPECT_EQ(lo, 97.99791253395183 - m);
    EXPECT_EQ(hi, 114.78356639301737 + m);
}

TEST(GraphDemoTest, SeriesDefaults) {
    const XGraph::Series s;
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(s.color, (Srgb{0, 100, 200}));
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.up_color, (Srgb{0, 150, 0}));
    EXPECT_EQ(s.down_color, (Srgb{200, 30, 30}));
}

TEST(GraphDemoTest, ThemeColoursAreReadOnce) {
    const PvTheme* nord = nullptr;
    for (const PvTheme& t : kPvThemes)
        if (std::string(t.name) == "nord") nord = &t;
    ASSERT_NE(nord, nullptr);
    auto srgb = [](PvRgb8 c) { return Srgb{c.r, c.g, c.b}; };
    std::unique_ptr<XGraph> g;
    {
        ThemeScope theme("nord");
        g = std::make_unique<XGraph>(nullptr, 0, 0, nullptr, nullptr, 0, 0, 10, 10);
    }
    EXPECT_EQ(g->bg_color, srgb(nord->bg));
    EXPECT_EQ(g->grid_color, srgb(nord->border));
    EXPECT_EQ(g->axis_color, srgb(nord->muted));
}

TEST(GraphGeometryTest, ItemWidth) {
    XGraph g = offline(604, 300); // pw = 540
    EXPECT_EQ(g.item_w(), 540);   // nothing shown
    g.series = {line(std::vector<double>(48, 1.0))};
    EXPECT_EQ(g.item_w(), 540.0 / 48);
    g.view_count = 12;
    EXPECT_EQ(g.item_w(), 45);
    g.view_count = 49; // beyond the data: all
    EXPECT_EQ(g.item_w(), 540.0 / 48);
    g.view_count = kNaN;
    EXPECT_EQ(g.item_w(), 540.0 / 48);
    g.view_count = 0.5;
    EXPECT_EQ(g.item_w(), 1080);
}

// ---- Drawing ----

class GraphTest : public WidgetTest {
  protected:
    ThemeScope no_theme{nullptr};

    // A chart at (x, y) of w x h, no data, drawing through `m` (bare when null).
    std::unique_ptr<XGraph> chart(int x, int y, int w, int h, SStyle_Manager* m = nullptr) {
        auto g =
            std::make_unique<XGraph>(display, screen, canvas, gc, m ? m : bare.get(), x, y, w, h);
        g->series.clear();
        g->x_labels.clear();
        return g;
    }

    // The plot rectangle and positions as the widget defines them, from the
    // axis_width its last draw chose.
    struct Plot {
        int px, py, pw, ph, pb;
        double w, start, lo, hi;
        int x(double i) const { return px + int((i - start + 0.5) * w); }
        int y(double v) const { return py + int(ph * (hi - v) / (hi - lo)); }
    };
    static Plot plot(const XGraph& g) {
        Plot p;
        p.px = g.x1 + g.axis_width;
        p.py = g.y1 + 6;
        p.pw = g.x2 - g.x1 - g.axis_width - 8;
        p.ph = g.y2 - g.y1 - g.x_label_height - 12;
        p.pb = p.py + p.ph;
        p.w = g.item_w();
        p.start = g.view_start;
        g.y_range(p.lo, p.hi);
        return p;
    }

    // Columns of a row, or rows of a column, holding `colour`.
    static std::vector<int> columns(const Pixels& px, uint32_t colour, int y, int x0, int x1) {
        std::vector<int> out;
        for (int x = x0; x <= x1; ++x)
            if (px.at(x, y) == colour) out.push_back(x);
        return out;
    }
    static std::vector<int> rows(const Pixels& px, uint32_t colour, int x, int y0, int y1) {
        std::vector<int> out;
        for (int y = y0; y <= y1; ++y)
            if (px.at(x, y) == colour) out.push_back(y);
        return out;
    }
};

// No series: the range 0..1, six ticks (the ends under the frame and the
// baseline), the frame, no legend, and the outline in the style's border.
TEST_F(GraphTest, NoSeries) {
    auto g = chart(100, 50, 600, 400);
    g->draw();
    const Plot p = plot(*g);
    const Pixels px = grab();
    const int mid = p.px + p.pw / 2;
    std::vector<int> grid_rows;
    for (double t : {0.8, 0.6, 0.4, 0.2}) grid_rows.push_back(p.y(t));
    EXPECT_EQ(rows(px, kGrid, mid, p.py, p.pb), grid_rows);
    EXPECT_EQ(rows(px, kAxis, mid, p.py - 2, p.pb + 2), (std::vector<int>{p.py, p.pb}));
    EXPECT_EQ(rows(px, kAxis, p.px, p.py, p.pb).size(), size_t(p.ph + 1)) << "frame, left";
    EXPECT_EQ(rows(px, kAxis, p.px + p.pw, p.py, p.pb).size(), size_t(p.ph + 1)) << "frame, right";
    // Inside the plot only white and grid lines: no legend, no series.
    for (int y = p.py + 1; y < p.pb; ++y)
        for (int x = p.px + 1; x < p.px + p.pw; ++x)
            if (px.at(x, y) != kBg && px.at(x, y) != kGrid) {
                ADD_FAILURE() << "ink at " << x << "," << y;
                return;
            }
    EXPECT_EQ(px.at(g->x1, g->y1 + 100), 0u) << "the empty style's border is black";
    EXPECT_EQ(px.at(g->x2, g->y1 + 100), 0u);
    EXPECT_EQ(px.at(g->x1 + 1, g->y1 + 100), kBg);
    EXPECT_EQ(px.differing(kPaper, 0, 0, kWidth, g->y1).count, 0) << "nothing above the widget";
}

TEST_F(GraphTest, InvisibleDrawsNothing) {
    auto g = chart(100, 50, 600, 400);
    g->visible = false;
    g->draw();
    EXPECT_EQ(grab().differing(kPaper).count, 0);
}

// The axis area: the widest tick label (8 pixels a byte here) and 14, within
// min_axis_width and a third of the widget; min_axis_width wins over a
// smaller third. Labels wider than that room are written in exponent form
// ("1E+06": 40 + 14), which a smaller third still cuts.
TEST_F(GraphTest, AxisWidth) {
    const struct {
        int width;
        double top;
        int min_axis, expected;
    } cases[] = {
        {604, 1, 56, 56},     // "0.2": 38
        {600, 1e6, 56, 70},   // "1000000": 56 + 14
        {180, 1e6, 56, 56},   // "1000000" is wider than a third of 180: "1E+06"
        {150, 1e6, 56, 56},   // a third is 50: the minimum wins
        {600, 1e12, 56, 118}, // "1000000000000": 104 + 14
        {300, 1e12, 56, 56},  // "1E+12" in a third of 300
        {150, 1, 80, 80},     {100, 1e12, 10, 33},
    };
    for (const auto& c : cases) {
        auto g = chart(10, 10, c.width, 300);
        g->series = {line({0, c.top})};
        g->min_axis_width = c.min_axis;
        g->draw();
        EXPECT_EQ(g->axis_width, c.expected) << c.width << " " << c.top;
    }
}

// Item labels: at most pw / 90 of them (one at pw <= 179), on a stride of
// ceil(shown / that); with no font only their tick marks show.
TEST_F(GraphTest, ItemLabelStride) {
    const struct {
        int pw;
        double view_start, view_count;
        std::vector<int> items;
    } cases[] = {
        {540, 0, 0, {0, 8, 16, 24, 32, 40}},
        {179, 0, 0, {0}},
        {180, 0, 0, {0, 24}},
        {540, 4, 12, {4, 6, 8, 10, 12, 14}},
        {540, -3, 12, {1, 3, 5, 7}}, // the stride starts at -3
        {540, 44.5, 6, {44, 45, 46, 47}},
    };
    for (const auto& c : cases) {
        clear(kPaper);
        auto g = chart(20, 20, c.pw + 64, 300);
        XGraph demo(nullptr, 0, 0, nullptr, nullptr, 0, 0, 1, 1);
        g->series = {line(std::vector<double>(48, 1.0))};
        g->x_labels = demo.x_labels;
        g->view_start = c.view_start;
        g->view_count = c.view_count;
        g->draw();
        const Plot p = plot(*g);
        ASSERT_EQ(p.pw, c.pw);
        std::vector<int> expected;
        for (int i : c.items) expected.push_back(p.x(i));
        EXPECT_EQ(columns(grab(), kAxis, p.pb + 2, g->x1, g->x2), expected)
            << "pw " << c.pw << " view " << c.view_start << "+" << c.view_count;
    }
}

// With no items and a fractional view_start the stride would be 0 and the
// label loop would never end.
TEST_F(GraphTest, LabelStrideIsAtLeastOne) {
    auto g = chart(20, 20, 604, 300);
    g->x_labels = {"a", "b"};
    g->view_start = 0.5;
    g->draw();
    const Plot p = plot(*g);
    EXPECT_EQ(columns(grab(), kAxis, p.pb + 2, g->x1, g->x2), (std::vector<int>{p.px}));
}

// A candle whose close equals its open: a body one pixel high in up_color,
// as wide as 0.6 of the item; the wick above and below it is one pixel wide.
TEST_F(GraphTest, FlatCandleIsOnePixelHighInUpColour) {
    auto g = chart(20, 20, 404, 300);
    XGraph::Series s = bars(2, {{5, 6, 4, 5}});
    s.up_color = kUpColor;
    s.down_color = kDownColor;
    g->series = {s};
    g->draw();
    const Plot p = plot(*g);
    const Pixels px = grab();
    const int body = std::max(1, int(p.w * 0.6));
    std::vector<int> body_rows;
    for (int y = p.py; y <= p.pb; ++y)
        if (px.count(kUp, p.px, y, p.pw, 1) > 2) body_rows.push_back(y);
    EXPECT_EQ(body_rows, (std::vector<int>{p.y(5)}));
    EXPECT_EQ(px.count(kUp, p.px, p.y(5), p.pw + 1, 1), body);
    EXPECT_EQ(columns(px, kUp, p.y(5), p.px, p.px + p.pw).front(), p.x(0) - body / 2);
    // The wick: X's and GDI's wide lines may differ by their end pixel.
    const std::vector<int> wick = rows(px, kUp, p.x(0), p.py, p.pb);
    ASSERT_FALSE(wick.empty());
    EXPECT_NEAR(wick.front(), p.y(6), 1);
    EXPECT_NEAR(wick.back(), p.y(4), 1);
    EXPECT_EQ(int(wick.size()), wick.back() - wick.front() + 1);
    EXPECT_EQ(px.count(kUp, p.x(0) - 3, p.y(5) - 5, 7, 4), 4) << "one column above the body";
    EXPECT_EQ(px.count(kDown, 0, 0, kWidth, kHeight), 0);
}

// A falling candle is down_color from its open down to its close; an OHLC
// bar has the open tick to the left and the close tick to the right.
TEST_F(GraphTest, FallingCandleAndOhlcBar) {
    auto g = chart(20, 20, 404, 300);
    XGraph::Series candle = bars(2, {{8, 9, 1, 2}, {0, 0, 0, 0}});
    candle.down_color = kDownColor;
    XGraph::Series ohlc = bars(1, {{0, 0, 0, 0}, {2, 9, 1, 8}});
    ohlc.up_color = kUpColor;
    g->series = {candle, ohlc};
    g->draw();
    const Plot p = plot(*g);
    const Pixels px = grab();
    const int body = int(p.w * 0.6);
    const int x0 = p.x(0) - body / 2;
    EXPECT_EQ(px.count(kDown, x0, p.y(8), body, p.y(2) - p.y(8)), body * (p.y(2) - p.y(8)));
    EXPECT_EQ(px.at(x0 - 1, p.y(5)), kBg);
    EXPECT_EQ(px.at(x0 + body, p.y(5)), kBg);
    const int q = int(p.w * 0.35);
    const int x1 = p.x(1);
    EXPECT_GE(px.count(kUp, x1 - q, p.y(2), q, 1), q - 1) << "open tick, left";
    EXPECT_EQ(px.count(kUp, x1 + 1, p.y(2), q, 1), 0);
    EXPECT_GE(px.count(kUp, x1 + 1, p.y(8), q, 1), q - 1) << "close tick, right";
    EXPECT_EQ(px.count(kUp, x1 - q, p.y(8), q, 1), 0);
}

// A flat line series of two points: two pixels thick (width 2) in its
// colour, across the middle of the plot.
TEST_F(GraphTest, FlatLineOfTwoPoints) {
    auto g = chart(20, 20, 404, 300);
    g->series = {line({5, 5})};
    g->draw();
    const Plot p = plot(*g);
    const Pixels px = grab();
    const int mid = p.y(5);
    EXPECT_NEAR(mid, p.py + p.ph / 2, 1);
    for (int x : {p.x(0) + 2, (p.x(0) + p.x(1)) / 2, p.x(1) - 2}) {
        const std::vector<int> r = rows(px, kLine, x, p.py, p.pb);
        ASSERT_EQ(r.size(), 2u) << "column " << x;
        EXPECT_EQ(r[1], r[0] + 1);
        EXPECT_TRUE(r[0] == mid - 1 || r[0] == mid) << r[0] << " around " << mid;
    }
    EXPECT_EQ(px.count(kLine, p.px, p.py + 20, p.x(0) - p.px - 2, p.ph - 20), 0)
        << "nothing before the first point";
}

// A value that is not finite leaves a gap: no line between its neighbours.
TEST_F(GraphTest, NonFiniteValueLeavesAGap) {
    for (double bad : {kNaN, kInf, -kInf}) {
        clear(kPaper);
        auto g = chart(20, 20, 404, 300);
        g->series = {line({1, bad, 2, 3})};
        g->draw();
        const Plot p = plot(*g);
        EXPECT_EQ(p.lo, 1 - (2 * 0.06 + 1e-9));
        const Pixels px = grab();
        const int top = g->y1 + 30; // below the legend
        EXPECT_EQ(px.count(kLine, p.x(0) + 3, top, p.x(2) - p.x(0) - 6, p.pb - top), 0) << bad;
        EXPECT_GT(px.count(kLine, p.x(2) + 3, top, p.x(3) - p.x(2) - 6, p.pb - top), 0) << bad;
    }
}

// Series are clipped to the plot and its frame: a fixed range, bars beyond
// it and a fractional view_start draw nothing over the axis, the labels or
// the neighbours.
TEST_F(GraphTest, SeriesAreClippedToThePlot) {
    auto g = chart(200, 100, 404, 300);
    XGraph::Series wide = bars(2, {{0.5, 90, -90, 0.6}, {0.5, 90, -90, 0.6}, {-5, 9, -9, 5}});
    wide.up_color = kUpColor;
    g->series = {line({-5, 5, -5}), wide};
    g->auto_y = false;
    g->view_start = 0.9; // item 0 starts left of the plot
    g->draw();
    const Plot p = plot(*g);
    const Pixels px = grab();
    for (uint32_t colour : {kLine, kUp}) {
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (px.at(x, y) != colour) continue;
                const bool in = x >= p.px && x <= p.px + p.pw && y >= p.py && y <= p.pb;
                (in ? inside : outside)++;
            }
        EXPECT_GT(inside, 50) << std::hex << colour;
        EXPECT_EQ(outside, 0) << std::hex << colour;
    }
}

// A value far outside the range is pinned to the 16-bit range of X's
// points, never wrapped: with ph = 268, 0.5 + 65536 / ph would wrap to the
// middle of the plot and draw a flat line there.
TEST_F(GraphTest, FarCoordinatesArePinnedNotWrapped) {
    auto g = chart(20, 20, 404, 300);
    g->auto_y = false;
    const Plot before = plot(*g);
    ASSERT_EQ(before.ph, 268);
    g->series = {line({0.5, 0.5 + 65536.0 / before.ph})};
    g->draw();
    const Plot p = plot(*g);
    const Pixels px = grab();
    const int top = g->y1 + 30;
    // The line leaves the plot almost straight up from its first point.
    EXPECT_GT(px.count(kLine, p.x(0) - 2, top, 8, p.pb - top), 0);
    EXPECT_EQ(px.count(kLine, p.x(0) + 8, top, p.px + p.pw - p.x(0) - 8, p.pb - top), 0);
}

// draw sets the line width, style and clip it needs: a GC left wide, dashed
// and clipped by another widget gives the same pixels as a fresh one, and is
// left solid, one pixel wide and unclipped.
TEST_F(GraphTest, SetsTheGcStateItNeeds) {
    auto g = chart(20, 20, 604, 400);
    XGraph demo(nullptr, 0, 0, nullptr, nullptr, 0, 0, 1, 1);
    g->series = demo.series;
    g->x_labels = demo.x_labels;
    g->hover = true;
    g->hover_x = 300;
    g->hover_y = 200;
    g->draw();
    const Pixels fresh = grab(0, 0, 700, 500);

    clear(kPaper);
    XSetLineAttributes(display, gc, 5, LineOnOffDash, CapRound, JoinRound);
    XRectangle clip{0, 0, 50, 50};
    XSetClipRectangles(display, gc, 0, 0, &clip, 1, Unsorted);
    g->draw();
    EXPECT_EQ(grab(0, 0, 700, 500).rgb, fresh.rgb);

    XSetForeground(display, gc, pixel(0x123456));
    XDrawLine(display, canvas, gc, 0, 700, kWidth - 1, 700);
    const Pixels after = grab(0, 690, kWidth, 20);
    EXPECT_GE(after.count(0x123456, 0, 700, kWidth, 1), kWidth - 1);
    EXPECT_EQ(after.count(0x123456, 0, 690, kWidth, 20), after.count(0x123456, 0, 700, kWidth, 1));
}

// The legend: a stroke in the series' colour from px + 8 to px + 26 at
// y1 + 18 + 16 k, and the name with the latest value from px + 32 on the
// baseline 4 below.
TEST_F(GraphTest, Legend) {
    auto g = chart(20, 20, 604, 400, manager.get());
    const Srgb second{200, 20, 120};
    g->series = {line({1, 2, 3, 4}, "Widget"), line({1, 1.5}, "Gadget", second)};
    g->draw();
    const Plot p = plot(*g);
    const Pixels px = grab();
    const SStyle s = manager->resolve("");
    ASSERT_NE(s.font, nullptr);
    for (int k = 0; k < 2; ++k) {
        const uint32_t colour = k ? rgb_of(second) : kLine;
        const int ly = g->y1 + 18 + 16 * k;
        const std::vector<int> r = rows(px, colour, p.px + 17, ly - 3, ly + 3);
        ASSERT_EQ(r.size(), 2u) << k;
        EXPECT_TRUE(r[0] == ly - 1 || r[0] == ly) << k;
        const std::vector<int> c = columns(px, colour, ly, p.px, p.px + 40);
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(c.front(), p.px + 8) << k;
        EXPECT_NEAR(c.back(), p.px + 26, 1) << k;
        // The text: ink from px + 32, ending at most a descent below the
        // baseline and starting at most an ascent above it.
        const Box ink = box_where(p.px + 28, ly - 7, 272, 15, [&](int x, int y) {
            const uint32_t v = px.at(x, y);
            return v != kBg && v != kGrid && v != kLine && v != rgb_of(second);
        });
        ASSERT_GT(ink.count, 10) << k;
        EXPECT_GE(ink.left, p.px + 32) << k;
        EXPECT_LE(ink.left, p.px + 34) << k;
        EXPECT_GE(ink.top, ly + 4 - s.font->ascent) << k;
        EXPECT_LE(ink.bottom, ly + 4 + s.font->descent) << k;
        const std::string text = k ? "Gadget 1.5" : "Widget 4";
        EXPECT_LE(ink.right, p.px + 33 + XTextWidth(s.font, text.data(), int(text.size())));
        EXPECT_GE(ink.right, p.px + 32 + XTextWidth(s.font, text.data(), int(text.size())) - 8);
    }
}

// The crosshair: dashed lines through the pointer across the plot, and the
// readout box (8 pixels a byte, plus 8) to its right, kept inside the plot.
TEST_F(GraphTest, CrosshairAndReadout) {
    auto g = chart(20, 20, 604, 400);
    g->draw();
    Plot p = plot(*g);
    ASSERT_EQ(p.ph % 2, 0);
    const Pixels plain = grab();
    g->hover = true;
    g->hover_x = p.px + 200;
    g->hover_y = p.py + p.ph / 2;
    clear(kPaper);
    g->draw();
    const Pixels px = grab();
    // Dashed: both lines are broken into several pieces.
    const std::vector<int> vertical = rows(px, kAxis, g->hover_x, p.py + 1, p.pb - 1);
    const std::vector<int> horizontal = columns(px, kAxis, g->hover_y, p.px + 1, p.px + p.pw - 1);
    for (const std::vector<int>* line : {&vertical, &horizontal}) {
        const size_t length = line == &vertical ? size_t(p.ph - 1) : size_t(p.pw - 1);
        EXPECT_GT(line->size(), length / 4);
        EXPECT_LT(line->size(), length * 9 / 10);
        int pieces = 0;
        for (size_t i = 0; i < line->size(); ++i)
            pieces += i == 0 || (*line)[i] != (*line)[i - 1] + 1;
        EXPECT_GE(pieces, 5);
    }
    // "  v=0.5": 7 bytes.
    const int bx = g->hover_x + 12, by = g->y1 + 12, bw = 7 * 8 + 8;
    EXPECT_EQ(columns(px, kAxis, by, bx - 2, bx + bw + 2), [&] {
        std::vector<int> c;
        for (int x = bx; x <= bx + bw; ++x) c.push_back(x);
        return c;
    }());
    EXPECT_EQ(px.count(kBg, bx + 1, by + 1, bw - 1, 15), (bw - 1) * 15);
    EXPECT_EQ(px.at(bx + bw, by + 16), kAxis);

    // Near the right edge the box keeps 2 pixels inside the frame.
    g->hover_x = p.px + p.pw - 3;
    clear(kPaper);
    g->draw();
    const std::vector<int> edge = columns(grab(), kAxis, by, p.px + 1, p.px + p.pw - 1);
    ASSERT_FALSE(edge.empty());
    EXPECT_EQ(edge.back(), p.px + p.pw - 2);
    EXPECT_EQ(edge.front(), p.px + p.pw - 2 - bw);

    // Outside the plot nothing of it is drawn.
    for (auto [hx, hy] :
         {std::pair{p.px - 1, p.py + 5}, {p.px + 5, p.pb + 1}, {p.px + p.pw + 1, p.py}}) {
        g->hover_x = hx;
        g->hover_y = hy;
        clear(kPaper);
        g->draw();
        EXPECT_EQ(grab().rgb, plain.rgb) << hx << "," << hy;
    }
}

// The readout names the item under the pointer, its label, the value at the
// pointer's height and each series' value there; its box is that long.
TEST_F(GraphTest, ReadoutText) {
    auto g = chart(20, 20, 604, 400);
    g->series = {line({1, 2}, "s"), bars(2, {{1, 3, 0.5, 2}})};
    g->x_labels = {"a", "b"};
    g->draw();
    const Plot p = plot(*g);
    const struct {
        int hx;
        std::string text;
    } cases[] = {
        {p.px + p.pw * 3 / 4, "b  v=" + XGraph::fmt(p.hi) + "  s 2"},
        {p.px + 10, "a  v=" + XGraph::fmt(p.hi) + "  s 1  O 1 H 3 L 0.5 C 2"},
    };
    for (const auto& c : cases) {
        g->hover = true;
        g->hover_x = c.hx;
        g->hover_y = p.py;
        clear(kPaper);
        g->draw();
        const int tw = int(c.text.size()) * 8;
        const int bx = std::min(c.hx + 12, p.px + p.pw - tw - 10);
        // Between the dashed vertical line and the frame, which cross the row.
        const std::vector<int> top = columns(grab(), kAxis, g->y1 + 12, c.hx + 1, p.px + p.pw - 1);
        ASSERT_FALSE(top.empty()) << c.text;
        EXPECT_EQ(top.front(), bx) << c.text;
        EXPECT_EQ(top.back(), bx + tw + 8) << c.text;
    }
}

// With a plot of no width the item width is 0: no item is looked up (the
// index would be 0 / 0), and the readout holds the value alone.
TEST_F(GraphTest, CrosshairOnAPlotOfNoWidth) {
    auto g = chart(20, 20, 64, 400);
    g->series = {line({1, 2}, "s")};
    g->x_labels = {"a", "b"};
    g->hover = true;
    g->draw();
    Plot p = plot(*g);
    ASSERT_EQ(p.pw, 0);
    ASSERT_EQ(p.w, 0);
    g->hover_x = p.px;
    g->hover_y = p.pb;
    clear(kPaper);
    g->draw();
    const std::string text = "  v=" + XGraph::fmt(p.hi - (p.hi - p.lo));
    const int tw = int(text.size()) * 8, bx = p.px - tw - 10;
    ASSERT_LT(bx, g->x1) << "the box would begin left of the widget";
    // Left of the frame, a vertical line at px here; the box is cut at the
    // widget's frame.
    const std::vector<int> top = columns(grab(), kAxis, g->y1 + 12, 0, p.px - 1);
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front(), g->x1 + 1);
    EXPECT_EQ(top.back(), bx + tw + 8);
}

// Degenerate data draw something sane and stay inside the widget (its
// outline included), the readout too.
TEST_F(GraphTest, ExtremesStayInsideTheWidget) {
    const struct Case {
        const char* name;
        bool hover;
        std::function<void(XGraph&)> setup;
    } cases[] = {
        {"huge values", true,
         [](XGraph& g) {
             g.series = {line({-DBL_MAX, DBL_MAX, 0, 1e300})};
         }},
        {"flat 1e7", true,
         [](XGraph& g) {
             g.series = {line({1e7, 1e7, 1e7, 1e7})};
         }},
        {"flat 1e300", true,
         [](XGraph& g) {
             g.series = {line({1e300, 1e300})};
         }},
        {"non-finite", true,
         [](XGraph& g) {
             g.series = {line({kNaN, kInf}), bars(2, {{kNaN, kInf, -kInf, 1}})};
         }},
        {"tiny view_count: infinite item width", true,
         [](XGraph& g) {
             g.series = {line({1, 2, 3}), bars(1, {{1, 2, 0, 1}})};
             g.view_count = 5e-324;
         }},
        {"infinite view_start", true,
         [](XGraph& g) {
             g.series = {line({1, 2, 3})};
             g.view_start = -kInf;
         }},
        {"far view_start", true,
         [](XGraph& g) {
             g.series = {line({1, 2, 3})};
             g.x_labels = {"a", "b", "c"};
             g.view_start = -1e300;
             g.view_count = 1e300;
         }},
        {"fixed 1e300", true,
         [](XGraph& g) {
             g.series = {line({1, 2, 3})};
             g.auto_y = false;
             g.y_min = g.y_max = 1e300;
         }},
    };
    for (const Case& c : cases) {
        clear(kPaper);
        auto g = chart(300, 200, 400, 300);
        c.setup(*g);
        g->hover = c.hover;
        g->hover_x = 500;
        g->hover_y = 300;
        g->draw();
        const Box box = grab().differing(kPaper);
        EXPECT_EQ(box, (Box{300, 200, 700, 500, box.count})) << c.name;
        double lo, hi;
        g->y_range(lo, hi);
        EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi) && lo < hi) << c.name;
    }
}

// ---- Inside the frame at any value ---------------------------------------------

// The chart as the application has it: at (600, 92), 600 x 682, in its
// style, three line series of four values under Q1..Q4.
class GraphFrameTest : public GraphTest {
  protected:
    static constexpr int kX1 = 600, kY1 = 92, kW1 = 600, kH1 = 682;

    std::unique_ptr<XGraph> sales(std::vector<std::vector<double>> rows,
                                  SStyle_Manager* m = nullptr) {
        auto g = chart(kX1, kY1, kW1, kH1, m ? m : manager.get());
        const char* names[] = {"Widget", "Gadget", "Doohickey"};
        for (size_t i = 0; i < rows.size(); ++i) g->series.push_back(line(rows[i], names[i % 3]));
        g->x_labels = {"Q1", "Q2", "Q3", "Q4"};
        return g;
    }
    static std::vector<std::vector<double>> sample() {
        return {{1200, 1500, 1800, 2100}, {900, 1100, 1300, 1600}, {2000, 2400, 2800, 3200}};
    }

    // The reference painter: the chart in plain Xlib calls, not held inside
    // its frame (the documented steps: the shell, grid lines and
    // tick labels from fmt, the series clipped to the plot, the baseline,
    // the item labels, the plot frame, the legend, the outline), for data
    // whose labels fit. No crosshair.
    Pixels painted_unframed(XGraph& g) {
        clear(kPaper);
        const SStyle S = g.manager->resolve(g.style_name);
        auto px = [this](Srgb c) { return pixel(rgb_of(c)); };
        auto lines = [this](int w) {
            XSetLineAttributes(display, gc, unsigned(w), LineSolid, CapButt, JoinMiter);
        };
        auto segment = [this](int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
            XDrawLine(display, canvas, gc, xf::to_x16(xa), xf::to_x16(ya), xf::to_x16(xb),
                      xf::to_x16(yb));
        };
        auto width = [&S](const std::string& t) {
            return S.font ? XTextWidth(S.font, t.data(), int(t.size())) : int(t.size()) * 8;
        };
        lines(1);
        XSetClipMask(display, gc, None);
        XSetForeground(display, gc, px(g.bg_color));
        xf::draw_shell(display, canvas, gc, S, g.bg_color, true, 1.0, g.x1, g.y1, g.x2, g.y2, true);
        double lo, hi;
        g.y_range(lo, hi);
        const double range = hi - lo;
        const std::vector<double> ticks = XGraph::ticks(lo, hi);
        int widest = 0;
        for (double t : ticks) widest = std::max(widest, width(XGraph::fmt(t)));
        const int third = (g.x2 - g.x1) / 3;
        const int axis =
            std::clamp(widest + 14, g.min_axis_width, std::max(third, g.min_axis_width));
        const int64_t ppx = g.x1 + axis, ppy = g.y1 + 6, ppw = g.x2 - g.x1 - axis - 8;
        const int64_t pph = g.y2 - g.y1 - g.x_label_height - 12, ppb = ppy + pph;
        size_t n = 0;
        for (const auto& ser : g.series) n = std::max({n, ser.values.size(), ser.bars.size()});
        const double w = n ? double(ppw) / double(n) : double(ppw);
        auto part = [](double v) { return int64_t(std::clamp(v, -1e9, 1e9)); };
        auto x_of = [&](size_t i) { return ppx + part((double(i) + 0.5) * w); };
        auto y_of = [&](double v) { return ppy + part(double(pph) * (hi - v) / range); };
        XSetForeground(display, gc, px(g.grid_color));
        for (double t : ticks) segment(ppx, y_of(t), ppx + ppw, y_of(t));
        if (S.font)
            for (double t : ticks) {
                const std::string label = XGraph::fmt(t);
                xf::draw_text_at(display, canvas, gc, S, int(ppx - width(label) - 6),
                                 int(y_of(t) + 4), label);
            }
        XRectangle clip = xf::rect16(ppx, ppy, ppx + ppw + 1, ppb + 1);
        XSetClipRectangles(display, gc, 0, 0, &clip, 1, Unsorted);
        for (const auto& ser : g.series) {
            if (ser.kind == 0) {
                std::vector<XPoint> points;
                for (size_t i = 0; i < ser.values.size(); ++i)
                    points.push_back(XPoint{xf::to_x16(x_of(i)), xf::to_x16(y_of(ser.values[i]))});
                XSetForeground(display, gc, px(ser.color));
                lines(2);
                if (points.size() >= 2)
                    XDrawLines(display, canvas, gc, points.data(), int(points.size()),
                               CoordModeOrigin);
                lines(1);
                continue;
            }
            const int64_t body = std::max<int64_t>(1, part(w * 0.6));
            for (size_t i = 0; i < ser.bars.size(); ++i) {
                const XGraphBar& b = ser.bars[i];
                XSetForeground(display, gc, px(b.close >= b.open ? ser.up_color : ser.down_color));
                segment(x_of(i), y_of(b.high), x_of(i), y_of(b.low));
                const int64_t left = x_of(i) - body / 2, top = y_of(std::max(b.open, b.close));
                const int64_t h = std::max<int64_t>(1, y_of(std::min(b.open, b.close)) - top);
                const XRectangle r = xf::rect16(left, top, left + body, top + h);
                XFillRectangle(display, canvas, gc, r.x, r.y, r.width, r.height);
            }
        }
        XSetClipMask(display, gc, None);
        XSetForeground(display, gc, px(g.axis_color));
        segment(ppx, ppb, ppx + ppw, ppb);
        const int64_t most = ppw > 179 ? ppw / 90 : 1;
        const int64_t stride = std::max<int64_t>(1, int64_t(std::ceil(double(n) / double(most))));
        for (size_t i = 0; i < std::min(n, g.x_labels.size()); i += size_t(stride)) {
            XSetForeground(display, gc, px(g.axis_color));
            segment(x_of(i), ppb, x_of(i), ppb + 4);
            if (S.font)
                xf::draw_text_at(display, canvas, gc, S, int(x_of(i) - width(g.x_labels[i]) / 2),
                                 int(ppb + 16), g.x_labels[i]);
        }
        XSetForeground(display, gc, px(g.axis_color));
        const XRectangle frame = xf::rect16(ppx, ppy, ppx + ppw, ppb);
        XDrawRectangle(display, canvas, gc, frame.x, frame.y, frame.width, frame.height);
        lines(2);
        for (size_t k = 0; k < g.series.size(); ++k) {
            const auto& ser = g.series[k];
            const int64_t ly = g.y1 + 18 + 16 * int64_t(k);
            XSetForeground(display, gc, px(ser.color));
            segment(ppx + 8, ly, ppx + 26, ly);
            if (!S.font) continue;
            std::string label = ser.name;
            if (ser.kind == 0 && !ser.values.empty()) label += " " + XGraph::fmt(ser.values.back());
            if (ser.kind != 0 && !ser.bars.empty())
                label += " " + XGraph::fmt(ser.bars.back().close);
            xf::draw_text_at(display, canvas, gc, S, int(ppx + 32), int(ly + 4), label);
        }
        lines(1);
        XSetForeground(display, gc, S.border_pixel);
        const XRectangle outline = xf::rect16(g.x1, g.y1, g.x2, g.y2);
        XDrawRectangle(display, canvas, gc, outline.x, outline.y, outline.width, outline.height);
        XSync(display, False);
        return grab();
    }

    Pixels drawn(XGraph& g) {
        clear(kPaper);
        g.draw();
        XSync(display, False);
        return grab();
    }
};

// Values people chart, up to 1e15: every pixel as the reference painter,
// which does not hold the chart inside its frame, draws it. The application's sample, in two themes
// and narrower; signs and fractions; the largest magnitudes of the range; steps of a twentieth; the
// demonstration's candles. (A flat series, whose top tick lies at the plot's very top, has its plot
// lowered by two pixels for that tick's label; ticks closer than fmt's hundredths get the decimals
// that tell them apart: GraphTicksTest.)
TEST_F(GraphFrameTest, TheWorkingRangeIsDrawnAsUnframed) {
    struct Case {
        const char* what;
        const char* theme;
        std::vector<std::vector<double>> rows;
        int width;
    } cases[] = {
        {"the sample", nullptr, sample(), kW1},
        {"the sample in nord", "nord", sample(), kW1},
        {"the sample in solarized-light", "solarized-light", sample(), kW1},
        {"the sample, narrower", nullptr, sample(), 300},
        {"signs and fractions", nullptr, {{-3.5, 2.25, -0.75, 4}, {0.1, 0.2, 0.3, 0.4}}, kW1},
        {"up to 1e15", nullptr, {{0, 1e15, 5e14, 2.5e14}}, kW1},
        {"-1e15..1e15", nullptr, {{-1e15, 1e15, 3, -7}}, kW1},
        {"twentieths", nullptr, {{0.1, 0.5, 0.3, 0.2}}, kW1},
        {"the demonstration's candles", nullptr, {}, kW1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThemeScope theme(c.theme);
        SStyle_Manager styles(display, canvas, screen, gc);
        styles.add_theme_style("default", 6, 1, kAppFont);
        auto g = sales(c.rows, &styles);
        g->x2 = g->x1 + c.width;
        if (c.rows.empty()) *g = XGraph(display, screen, canvas, gc, &styles, kX1, kY1, kW1, kH1);
        const Pixels now = drawn(*g);
        const Pixels unframed = painted_unframed(*g);
        const Box diff = now.differing(0xff000000u); // everything: compared below
        ASSERT_GT(diff.count, 0);
        int differ = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (now.at(x, y) != unframed.at(x, y) && differ++ < 5)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << now.at(x, y)
                                  << " against " << unframed.at(x, y) << std::dec;
        EXPECT_EQ(differ, 0);
    }
}

// Values far beyond: the chart stays inside its frame (nothing outside the
// outline differs from the paper), the ticks are labelled in a form that
// fits the axis (the exponent form) and tells them apart, and a value that
// is not finite is left out: its item has no point, the range and labels
// are those of the other values.
TEST_F(GraphFrameTest, FarValuesStayInsideTheFrame) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
        const char* top_label; // the highest tick's; empty: fmt's own
    } cases[] = {
        {"1e50 in B2", {{1e50, 1500, 1800, 2100}, {900, 1100, 1300, 1600}}, "1E+50"},
        {"1e300 in E2", {{1200, 1500, 1800, 1e300}, {900, 1100, 1300, 1600}}, "1E+300"},
        {"1e308 in E2", {{1200, 1500, 1800, 1e308}, {900, 1100, 1300, 1600}}, "1E+308"},
        {"-1e308 in E2", {{1200, 1500, 1800, -1e308}, {900, 1100, 1300, 1600}}, "0"},
        {"-1e308 and 1e308", {{1200, 1500, 1800, -1e308}, {1e308, 1100, 1300, 1600}}, "1E+308"},
        {"-DBL_MAX and DBL_MAX", {{-DBL_MAX, 0, DBL_MAX, 1}}, "1.5E+308"},
        {"inf in B2", {{kInf, 1500, 1800, 2100}, {900, 1100, 1300, 1600}}, ""},
        {"-inf and nan", {{-kInf, 1500, kNaN, 2100}, {900, 1100, 1300, 1600}}, ""},
    };
    const SStyle s = manager->resolve("");
    ASSERT_NE(s.font, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = sales(c.rows);
        const Pixels p = drawn(*g);
        // Nothing outside the outline.
        const Box all = p.differing(kPaper);
        EXPECT_EQ(all, (Box{g->x1, g->y1, std::min(g->x2, kWidth - 1), g->y2, all.count}));
        // The labels: close to their ticks, fitting a third of the widget.
        double lo, hi;
        g->y_range(lo, hi);
        const std::vector<double> ticks = XGraph::ticks(lo, hi);
        ASSERT_GE(ticks.size(), 3u);
        const auto fits = [&](const std::string& t) {
            return XTextWidth(s.font, t.data(), int(t.size())) + 14 <= kW1 / 3;
        };
        const std::vector<std::string> labels = XGraph::tick_labels(ticks, fits);
        ASSERT_EQ(labels.size(), ticks.size());
        for (size_t k = 0; k < labels.size(); ++k) {
            EXPECT_TRUE(fits(labels[k])) << labels[k];
            if (k) {
                EXPECT_NE(labels[k], labels[k - 1]);
            }
        }
        if (*c.top_label) {
            EXPECT_EQ(labels.back(), c.top_label);
        } else {
            EXPECT_LT(hi, 1e4) << "the range of the finite values";
            EXPECT_EQ(labels.back(), XGraph::fmt(ticks.back()));
        }
        // The tick labels' ink lies in the axis area, inside the frame.
        const int px = g->x1 + g->axis_width;
        EXPECT_GT(p.differing(kBg, g->x1 + 1, g->y1 + 1, px - g->x1 - 1, kH1 - 2).count, 20);
        // The grid lines spread over the plot, one a tick (those on the
        // plot's frame hidden under it).
        const std::vector<int> lines = rows(p, kGrid, px + 100, g->y1 + 7, g->y2 - 27);
        EXPECT_GE(lines.size() + 2, ticks.size());
        ASSERT_GE(lines.size(), 2u);
        EXPECT_GT(lines.back() - lines.front(), (kH1 - 32) / 2);
    }
}

// A legend or item label longer than the chart is wide is cut at the
// frame: the chart is painted over the grid, and nothing of it reaches the
// widgets around.
TEST_F(GraphFrameTest, LongTextsAreCutAtTheFrame) {
    auto g = chart(200, 150, 400, 300, manager.get());
    g->series = {line({1, 2, 3}, std::string(120, 'W'))};
    g->x_labels = {std::string(100, 'Q'), "b", std::string(100, 'Q')};
    const Pixels p = drawn(*g);
    const Box all = p.differing(kPaper);
    EXPECT_EQ(all, (Box{200, 150, 600, 450, all.count}));
    EXPECT_GT(p.differing(kBg, 590, g->y1 + 10, 10, 16).count, 0) << "the legend reaches the frame";
}

// The top tick of an empty chart (the range 0..1) lies at the very top of
// the plot: its label is drawn whole, its line inside the frame, which puts
// the plot a little lower.
TEST_F(GraphFrameTest, TheTopLabelOfAnEmptyChartIsInsideTheFrame) {
    const SStyle s = manager->resolve("");
    ASSERT_NE(s.font, nullptr);
    auto g = chart(kX1, kY1, kW1, kH1, manager.get());
    g->x_labels = {"Q1", "Q2", "Q3", "Q4"};
    const Pixels p = drawn(*g);
    // "1" alone, as the font draws it.
    clear(kBg);
    XSetFont(display, gc, s.font->fid);
    XSetForeground(display, gc, s.fg_pixel);
    XDrawString(display, canvas, gc, 100, 100, "1", 1);
    XSync(display, False);
    const Box alone = grab().differing(kBg, 80, 80, 40, 40);
    ASSERT_GT(alone.count, 0);
    // The label's ink in the axis area's top rows.
    const int px = g->x1 + g->axis_width;
    const Box top = p.differing(kBg, g->x1 + 1, g->y1 + 1, px - g->x1 - 2, 20);
    EXPECT_EQ(top.count, alone.count) << top;
    EXPECT_EQ(top.bottom - top.top, alone.bottom - alone.top);
    // Its line, the font's ascent above the baseline, lies inside the
    // outline: a font whose glyphs fill their ascent is not cut either.
    const int baseline = top.top + (100 - alone.top);
    EXPECT_GT(baseline - s.font->ascent, g->y1);
}

} // namespace
