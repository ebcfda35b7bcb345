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

// The last answers of a search, by its exact inputs. Widgets ask for their
// colours on every repaint, with the theme's and the style's colours,
// which hardly ever change; a search tries up to a few hundred mixes, each
// with a contrast ratio. A fixed number of answers is kept, the oldest
// given up first, so the table never grows; a question it no longer holds
// is searched again. The toolkit draws from one thread.
template <class Key> struct Answers {
    static constexpr int kKept = 32;
    Key keys[kKept] = {};
    Srgb colours[kKept] = {};
    int kept = 0, next = 0;

    const Srgb* find(const Key& key) const {
        for (int i = 0; i < kept; ++i)
            if (keys[i] == key) return &colours[i];
        return nullptr;
    }
    Srgb keep(const Key& key, Srgb colour) {
        keys[next] = key;
        colours[next] = colour;
        next = (next + 1) % kKept;
        if (kept < kKept) ++kept;
        return colour;
    }
};

// legible_on's question for one or two faces, all that widgets ask with.
struct LegibleKey {
    Srgb text, first, second;
    int count = 0;
};
bool operator==(const LegibleKey& a, const LegibleKey& b) {
    return a.text == b.text && a.first == b.first && a.second == b.second && a.count == b.count;
}

struct VisibleKey {
    Srgb fill, face, text;
};
bool operator==(const VisibleKey& a, const VisibleKey& b) {
    return a.fill == b.fill && a.face == b.face && a.text == b.text;
}

Srgb search_legible(Srgb text, const Srgb* faces, int count) {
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

Srgb search_visible(Srgb fill, Srgb face, Srgb text) {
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

} // namespace

Srgb legible_on(Srgb text, const Srgb* faces, int count) {
    if (count <= 0) return text;
    if (count > 2) return search_legible(text, faces, count);
    static Answers<LegibleKey> answers;
    const LegibleKey key{text, faces[0], count == 2 ? faces[1] : Srgb{}, count};
    if (const Srgb* known = answers.find(key)) return *known;
    return answers.keep(key, search_legible(text, faces, count));
}

Srgb visible_on(Srgb fill, Srgb face, Srgb text) {
    static Answers<VisibleKey> answers;
    const VisibleKey key{fill, face, text};
    if (const Srgb* known = answers.find(key)) return *known;
    return answers.keep(key, search_visible(fill, face, text));
}

const Design& design_ref() { return record(); }

void set_design(const Design& r) { record() = r; }

bool card_path_enabled() {
    if (!design_ref().rounded) return false;
    const char* v = std::getenv("PAVLUNE_ROUNDED");
    return !v || (std::strcmp(v, "0") != 0 && std::strcmp(v, "off") != 0);
}

} // namespace xf
