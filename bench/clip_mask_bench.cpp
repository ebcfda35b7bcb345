// The clip region of a GC whose clip mask is a bitmap (Windows tree only):
// the emulation's clip_region against the plain reference, which ORs each run
// of set pixels into the region built so far, one CombineRgn per run. Both are
// timed side by side for masks of growing size and run count, and their
// regions must be equal.
//
//   clip_mask_bench
#include "x11_win32.h"

#include "bench/bench_util.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The reference: one CombineRgn per run, into an ever larger region.
HRGN reference_region(const x11w::DrawableImpl& m) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int r = 0; r < m.height; ++r) {
        const uint32_t* row = m.bits + static_cast<size_t>(r) * m.width;
        for (int a = 0; a < m.width;) {
            if (!row[a]) {
                ++a;
                continue;
            }
            int b = a;
            while (b < m.width && row[b]) ++b;
            HRGN piece = CreateRectRgn(a, r, b, r + 1);
            CombineRgn(region, region, piece, RGN_OR);
            DeleteObject(piece);
            a = b;
        }
    }
    return region;
}

struct Mask {
    const char* name;
    int size;
    bool checker; // else horizontal stripes of 4 set and 4 clear pixels
};

} // namespace

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "clip_mask_bench: cannot open the display\n");
        return 1;
    }
    GC gc = XCreateGC(dpy, PVXRootWindow(dpy, 0), 0, nullptr);
    const Mask masks[] = {
        {"stripes 256", 256, false},
        {"checkerboard 64", 64, true},
        {"checkerboard 128", 128, true},
        {"checkerboard 192", 192, true},
    };
    std::printf("clip region of a bitmap mask: ours against one CombineRgn per run\n");
    for (const Mask& m : masks) {
        std::vector<char> bits(static_cast<size_t>(m.size / 8) * m.size);
        for (int r = 0; r < m.size; ++r)
            for (int c = 0; c < m.size / 8; ++c)
                bits[static_cast<size_t>(r) * (m.size / 8) + c] =
                    static_cast<char>(m.checker ? (r & 1 ? 0xaa : 0x55) : 0x0f);
        const Pixmap pixmap = XCreateBitmapFromData(dpy, 0, bits.data(), m.size, m.size);
        XSetClipMask(dpy, gc, pixmap);
        const x11w::DrawableImpl& d = *x11w::drawable(pixmap);

        HRGN ours = x11w::clip_region(*gc), reference = reference_region(d);
        const bool equal = ours && reference && EqualRgn(ours, reference);
        DeleteObject(ours);
        DeleteObject(reference);
        std::vector<bench::Candidate> cs = {
            {"ours", [&] { DeleteObject(x11w::clip_region(*gc)); }},
            {"reference", [&] { DeleteObject(reference_region(d)); }},
        };
        bench::measure(cs, 5, 0.05);
        std::printf("%s (%d runs)%s\n", m.name,
                    m.checker ? m.size * m.size / 2 : m.size * m.size / 8,
                    equal ? "" : "  REGIONS DIFFER");
        bench::print_times(cs, double(m.size) * m.size);
        bench::print_ratio((std::string(m.name) + ": ours faster than the reference").c_str(),
                           cs[1].seconds / cs[0].seconds, ">= 1, growing with the run count");
        XFreePixmap(dpy, pixmap);
    }
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    return 0;
}
