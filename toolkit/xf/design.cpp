#include "design.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace xf {
namespace {

Design& record() {
    static Design current;
    return current;
}

// The smallest of a colour's contrasts against the faces.
double worst_contrast(Srgb c, const Srgb* faces, int count) {
    double worst = 21;
    for (int i = 0; i < count; ++i) worst = std::min(worst, contrast_ratio(c, faces[i]));
    return worst;
}

// Mixes are taken in hundredths: fine enough that no floor is overshot by
// a visible step, and a bounded search.
constexpr int kSteps = 100;

} // namespace

Srgb legible_on(Srgb text, const Srgb* faces, int count) {
    if (count <= 0 || worst_contrast(text, faces, count) >= kTextContrast) return text;
    double mean = 0;
    for (int i = 0; i < count; ++i) mean += luminance(faces[i]);
    const Srgb black{0, 0, 0}, white{255, 255, 255};
    const bool darker = luminance(text) * count <= mean;
    Srgb best = text;
    double best_worst = worst_contrast(text, faces, count);
    for (const Srgb towards : {darker ? black : white, darker ? white : black}) {
        for (int k = 1; k <= kSteps; ++k) {
            const Srgb c = mix_rgb(text, towards, double(k) / kSteps);
            const double worst = worst_contrast(c, faces, count);
            if (worst >= kTextContrast) return c;
            if (worst > best_worst) {
                best = c;
                best_worst = worst;
            }
        }
    }
    return best;
}

Srgb visible_on(Srgb fill, Srgb face, Srgb text) {
    auto shows = [&](Srgb c) { return contrast_ratio(c, face) >= kFillContrast; };
    auto carries = [&](Srgb c) { return contrast_ratio(text, c) >= kTextContrast; };
    if (shows(fill) && carries(fill)) return fill;
    // The first step tried is a fixed one, 15 % towards the text, which
    // lifts a highlight of the face's own colour clearly off it; where that
    // meets both floors it is taken.
    const Srgb moved = mix_rgb(fill, text, 0.15);
    if (shows(moved) && carries(moved)) return moved;
    for (int k = 1; k <= kSteps; ++k) {
        const double t = double(k) / kSteps;
        const Srgb to_text = mix_rgb(fill, text, t), to_face = mix_rgb(fill, face, t);
        if (shows(to_text) && carries(to_text)) return to_text;
        if (shows(to_face) && carries(to_face)) return to_face;
    }
    if (shows(fill)) return fill;
    for (int k = 1; k <= kSteps; ++k) {
        const Srgb c = mix_rgb(fill, text, double(k) / kSteps);
        if (shows(c)) return c;
    }
    return fill; // the text is the face's colour: nothing shows on it
}

const Design& design_ref() { return record(); }

void set_design(const Design& r) { record() = r; }

bool card_path_enabled() {
    if (!design_ref().rounded) return false;
    const char* v = std::getenv("PAVLUNE_ROUNDED");
    return !v || (std::strcmp(v, "0") != 0 && std::strcmp(v, "off") != 0);
}

} // namespace xf
