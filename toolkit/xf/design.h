// The toolkit's look constants and the colour arithmetic that every drawing
// helper shares.
#pragma once

#include "toolkit/srgb.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace xf {

// The design record. Its built-in values give the plain look; rounded = true
// switches the widget faces to anti-aliased cards, drawn with the card
// members (card_border_px onwards). The program never changes the record;
// an embedder or a test may replace it with set_design.
struct Design {
    bool rounded = false;
    double radius_scale_large = 1.1;
    double radius_scale_small = 0.5;
    double pad_scale = 0.9;
    int base_px = 16;
    int card_border_px = 1;
    int card_shadow_dy = 6;
    int card_shadow_blur = 16;
    double shadow_scale = 0.45;
    double highlight_mix = 0.07;
    double shade_mix = 0.05;
    Srgb default_backdrop{13, 17, 23};
};

// The record in force: the built-in values until set_design replaces them.
const Design& design_ref();
void set_design(const Design& record);

// The rounded look is drawn only when the record asks for it and
// PAVLUNE_ROUNDED is neither "0" nor "off". The variable is read on every
// call, so it can switch the card path off at any time, never on.
bool card_path_enabled();

// Rounds half away from zero. Values beyond the int range saturate and NaN
// gives 0, so that no caller can reach the undefined double-to-int
// conversion with a wild input. For v >= 0 the truncation and the subtraction
// are exact, which keeps x.49999999999999994 from rounding up as
// floor(v + 0.5) would.
inline int32_t round_half_away(double v) {
    const double a = v < 0 ? -v : v;
    if (!(a < 2147483647.0)) return v != v ? 0 : (v < 0 ? -2147483647 : 2147483647);
    int32_t i = int32_t(a);
    i += (a - i >= 0.5) ? 1 : 0;
    return v < 0 ? -i : i;
}

// Per channel round(a + (b - a) * t), without clamping: t outside 0..1
// extrapolates. The difference is formed in double so that no pair of ints
// can overflow it.
inline Srgb mix_rgb(Srgb a, Srgb b, double t) {
    return Srgb{round_half_away(a.r + (double(b.r) - a.r) * t),
                round_half_away(a.g + (double(b.g) - a.g) * t),
                round_half_away(a.b + (double(b.b) - a.b) * t)};
}

// Relative luminance of a colour (WCAG 2): the channels linearised from
// sRGB and weighted; 0 for black, 1 for white.
inline double luminance(Srgb c) {
    auto linear = [](int v) {
        const double x = (v < 0 ? 0 : v > 255 ? 255 : v) / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The contrast ratio of two colours, 1 to 21.
inline double contrast_ratio(Srgb a, Srgb b) {
    const double la = luminance(a), lb = luminance(b);
    return ((la > lb ? la : lb) + 0.05) / ((la > lb ? lb : la) + 0.05);
}

// The floors every widget holds its colours to, in every theme: text
// against the face it lies on, and a highlight (hover, hot, pressed,
// selection) against the face around it. Colours that meet them are drawn
// exactly as given.
constexpr double kTextContrast = 4.5;
constexpr double kFillContrast = 1.3;

// `text` where it reads on each of `faces` at kTextContrast; otherwise the
// text mixed towards black or towards white by the fewest hundredths that
// make it read on all of them, its own lean (darker or lighter than the
// faces) tried first. Where no mix reads on all (faces both light and
// dark), the one that reads best on the worst of them.
Srgb legible_on(Srgb text, const Srgb* faces, int count);
inline Srgb legible_on(Srgb text, std::initializer_list<Srgb> faces) {
    return legible_on(text, faces.begin(), int(faces.size()));
}

// A highlight on `face` that carries `text`: unchanged when it shows
// (kFillContrast against the face) and the text reads on it
// (kTextContrast). Otherwise mixed 15 % towards the text where that gives
// both, else by the fewest hundredths, towards the text or back towards
// the face, that do. Where no mix gives both (the text itself too near the
// face), the fewest hundredths towards the text that make it show; the
// caller then makes the text legible on it.
Srgb visible_on(Srgb fill, Srgb face, Srgb text);

} // namespace xf
