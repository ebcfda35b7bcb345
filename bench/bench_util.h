// Side-by-side timing for the benchmarks. This machine is shared and noisy,
// so candidates are not timed one after the other: they run in interleaved
// rounds, each round giving every candidate the same slice of the machine's
// mood, and each candidate's figure is the median of its rounds.
#pragma once

#include "toolkit/xf/card.h"
#include "toolkit/xf/design.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// A card of the toolkit's design record: border, shadow offset, blur and
// strength (1.0 times the record's scale) as every card of the rounded look
// gets them, the gradient of a light base colour.
inline xf::CardSpec design_card(int w, int h, int radius) {
    const xf::Design& d = xf::design_ref();
    const Srgb base{246, 247, 249};
    xf::CardSpec s;
    s.width = w;
    s.height = h;
    s.radius = radius;
    s.border_px = d.card_border_px;
    s.shadow_dy = d.card_shadow_dy;
    s.shadow_blur = d.card_shadow_blur;
    s.shadow_alpha = 1.0 * d.shadow_scale;
    s.top = xf::mix_rgb(base, Srgb{255, 255, 255}, d.highlight_mix);
    s.bottom = xf::mix_rgb(base, Srgb{0, 0, 0}, d.shade_mix);
    s.border = Srgb{208, 215, 222};
    s.backdrop = d.default_backdrop;
    return s;
}

struct Candidate {
    std::string name;
    std::function<void()> run;
    double seconds = 0; // median time of one run, filled by measure()
};

inline double now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Times each candidate in `rounds` interleaved rounds of about round_s
// seconds each.
inline void measure(std::vector<Candidate>& cs, int rounds = 15, double round_s = 0.02) {
    std::vector<int> reps(cs.size(), 1);
    for (size_t i = 0; i < cs.size(); ++i) { // warm up and size the rounds
        cs[i].run();
        double t0 = now();
        int n = 0;
        while (now() - t0 < round_s / 4) {
            cs[i].run();
            ++n;
        }
        reps[i] = std::max(1, n * 4);
    }
    std::vector<std::vector<double>> times(cs.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < cs.size(); ++i) {
            const double t0 = now();
            for (int k = 0; k < reps[i]; ++k) cs[i].run();
            times[i].push_back((now() - t0) / reps[i]);
        }
    for (size_t i = 0; i < cs.size(); ++i) {
        std::vector<double>& t = times[i];
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        cs[i].seconds = t[t.size() / 2];
    }
}

inline void print_times(const std::vector<Candidate>& cs, double pixels) {
    for (const Candidate& c : cs)
        std::printf("  %-44s %10.1f us  %8.2f Mpx/s\n", c.name.c_str(), c.seconds * 1e6,
                    pixels / c.seconds / 1e6);
}

// "ours is N x faster than peer" (or slower, below 1), with the target.
inline void print_ratio(const char* what, double ratio, const char* target) {
    std::printf("  ratio %-52s %6.2f   (target %s)\n", what, ratio, target);
}

} // namespace bench
