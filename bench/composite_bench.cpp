// composite_card against pixman's OVER of the same raster (premultiplied, as
// pixman wants it) and against memcpy of the same region, the physical
// floor: cards of the toolkit's design record (border 1, shadow offset 6,
// blur 16, strength 0.45) onto an opaque buffer.
#include "bench_util.h"
#include "toolkit/xf/card.h"
#include "toolkit/xf/composite.h"
#include "toolkit/xf/design.h"

#include <pixman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Turns straight alpha into premultiplied. Adding 127 before the division rounds to the nearest
// value: a channel of 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255 leaves a channel as it
// is and alpha 0 clears it.
uint32_t premultiplied(uint32_t p) {
    const uint32_t a = p >> 24;
    auto ch = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | ch((p >> 16) & 255) << 16 | ch((p >> 8) & 255) << 8 | ch(p & 255);
}

// The largest channel difference between two opaque buffers.
int max_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int worst = 0;
    // The index runs over a alone, so b must be at least as long. The shifts leave out the top
    // byte, which carries no colour in these buffers.
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const int d = int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255);
            worst = std::max(worst, d < 0 ? -d : d);
        }
    return worst;
}

void run(int w, int h, int radius) {
    const xf::CardSpec desc = bench::design_card(w, h, radius);
    xf::CachedCard card;
    // The render call fills in the raster's width and height, margin included, so W and H can be
    // read only after it.
    card.pixels = xf::render_card_rgba(desc, card.width, card.height);
    card.margin = int(xf::card_margin(desc));
    const int W = card.width, H = card.height;
    const size_t n = size_t(W) * size_t(H);
    const uint32_t backdrop = 0x00F0F2F5;
    std::printf("\ncomposite_card of a %d x %d card (raster %d x %d, %zu pixels), radius %d\n", w,
                h, W, H, n, radius);

    // Converted once, ahead of the timing, so pixman's figure holds the blend alone.
    std::vector<uint32_t> src_pre(n);
    for (size_t i = 0; i < n; ++i) src_pre[i] = premultiplied(card.pixels[i]);
    std::vector<uint32_t> ours(n, backdrop), peer(n, backdrop), copy(n, backdrop);
    // pixman works directly on the vectors' memory, so they must neither be resized nor freed
    // while the images exist. The stride is in bytes, hence W * 4.
    pixman_image_t* src_img =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, src_pre.data(), W * 4);
    pixman_image_t* dst_img = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, peer.data(), W * 4);

    // The same result, up to pixman's rounding of premultiplied values.
    {
        // Fresh buffers and a copy of the card: the check is one blend over the plain backdrop,
        // and the draws counted on the card itself stay at zero.
        std::vector<uint32_t> a(n, backdrop), b(n, backdrop);
        xf::CachedCard once = card;
        xf::composite_card(once, a.data(), W, 0, 0, W, H);
        pixman_image_t* check = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, b.data(), W * 4);
        pixman_image_composite32(PIXMAN_OP_OVER, src_img, nullptr, check, 0, 0, 0, 0, 0, 0, W, H);
        pixman_image_unref(check);
        std::printf("  largest channel difference to pixman's result: %d\n", max_difference(a, b));
    }

    // Large cards drawn often are composited by runs from their 8th draw on:
    // the steady state is measured, and the row path beside it.
    xf::CachedCard rows_only = card;
    // Marked as tried while it has no runs, so it stays on the row path. The copy has to be taken
    // before the warm-up draws below, or it would carry their runs along.
    rows_only.runs_tried = true;
    const bool has_runs = int64_t(W) * H > xf::kRunsMinPixels;
    for (int k = 0; k < 8; ++k) xf::composite_card(card, ours.data(), W, 0, 0, W, H);

    std::vector<bench::Candidate> cs;
    cs.push_back({"composite_card", [&] { xf::composite_card(card, ours.data(), W, 0, 0, W, H); }});
    // This optional case moves pixman from index 1 to 2, which the lookup of t_pixman allows for;
    // composite_card must stay first and memcpy last.
    if (has_runs)
        cs.push_back({"composite_card, row path (no runs)",
                      [&] { xf::composite_card(rows_only, ours.data(), W, 0, 0, W, H); }});
    cs.push_back({"pixman OVER, premultiplied source", [&] {
                      pixman_image_composite32(PIXMAN_OP_OVER, src_img, nullptr, dst_img, 0, 0, 0,
                                               0, 0, 0, W, H);
                  }});
    cs.push_back({"memcpy of the region",
                  [&] { std::memcpy(copy.data(), card.pixels.data(), n * sizeof(uint32_t)); }});
    bench::measure(cs);
    bench::print_times(cs, double(n));
    std::printf("  runs in use: %s (%zu runs)\n", card.runs.runs.empty() ? "no" : "yes",
                card.runs.runs.size());
    const double t_ours = cs[0].seconds, t_pixman = cs[has_runs ? 2 : 1].seconds,
                 t_copy = cs.back().seconds;
    bench::print_ratio("pixman time / composite_card time", t_pixman / t_ours, ">= 2 on 300 x 60");
    bench::print_ratio("composite_card time / memcpy time", t_ours / t_copy,
                       "<= 1.1 on 1000 x 1000");
    if (has_runs) bench::print_ratio("row path time / memcpy time", cs[1].seconds / t_copy, "-");
    // Printing pixels of all three destinations keeps the timed writes observable.
    std::printf("  (checksum %08x)\n", unsigned(ours[n / 2] ^ peer[n / 2] ^ copy[n / 3]));
    pixman_image_unref(src_img);
    pixman_image_unref(dst_img);
}

} // namespace

int main() {
    std::printf("composite_bench: vector switch %s (PAVLUNE_SIMD=%s)\n",
                xf::composite_avx2_enabled() ? "on" : "off",
                std::getenv("PAVLUNE_SIMD") ? std::getenv("PAVLUNE_SIMD") : "");
    run(300, 60, 18);
    run(1000, 1000, 18);
    return 0;
}
