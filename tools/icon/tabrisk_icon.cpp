// tabrisk_icon: draws Tabrisk's program icon and writes it as a Windows .ico,
// or as C++ source for the window managers of X (_NET_WM_ICON).
//
//   tabrisk_icon OUTPUT.ico
//   tabrisk_icon --window-icon OUTPUT.cpp
//
// The icon is a sheet of paper as the toolkit's rounded look draws a widget
// face: a card from the card renderer (card.h) with a soft shadow, a header
// band, grid lines and a rising line as the chart draws a series, in the
// colours the program shows without a theme. Each of the four sizes is drawn
// at its own size rather than scaled down from the largest, so that the grid
// lines fall on whole pixels at 16 and 32 pixels too.
//
// The build runs this program (on the build machine, for a cross build) and
// the resource compiler puts its output into tabrisk.exe; the source form
// (16, 32 and 48 pixels, the same drawing) is compiled into the programs,
// which hand it to the window manager (tabrisk_window_icon.h, which the
// build makes from cmake/window_icon.h.in). Nothing in the tree is a drawn
// picture.
//
//   0  the icon was written
//   1  the file could not be written
//   2  a usage error
#include "toolkit/xf/card.h"
#include "toolkit/xf/design.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The program's own colours without a theme: the default style's border, the
// grid's cells and lines, its header bands and the chart's series.
constexpr Srgb kPaper{255, 255, 255};
constexpr Srgb kPaperBottom{242, 242, 242};
constexpr Srgb kBorder{120, 120, 120};
constexpr Srgb kHeader{232, 232, 232};
constexpr Srgb kGridLine{160, 160, 160};
constexpr Srgb kSeries{50, 100, 200};

// What Explorer asks for: small and large icons at 100 % and the common
// scales, and the extra-large view.
constexpr int kSizes[] = {16, 32, 48, 256};

// Straight (not premultiplied) 0xAARRGGBB pixels, as the card renderer and
// the .ico format both use them.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    Picture(int w, int h) : width(w), height(h), px(size_t(w) * size_t(h), 0) {}
    uint32_t at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : px[size_t(y) * width + x];
    }
};

int channel(uint32_t p, int shift) { return int(p >> shift & 0xFF); }

// Paints colour c over pixel (x, y) with coverage a (0..1): "over" on
// straight alpha.
void blend(Picture& pic, int x, int y, Srgb c, double a) {
    if (a <= 0 || x < 0 || y < 0 || x >= pic.width || y >= pic.height) return;
    a = std::min(a, 1.0);
    uint32_t& p = pic.px[size_t(y) * pic.width + x];
    const double da = channel(p, 24) / 255.0;
    const double oa = a + da * (1 - a);
    auto mix = [&](int src, int dst) {
        return uint32_t(xf::round_half_away((src * a + dst * da * (1 - a)) / oa));
    };
    p = uint32_t(xf::round_half_away(255 * oa)) << 24 | mix(c.r, channel(p, 16)) << 16 |
        mix(c.g, channel(p, 8)) << 8 | mix(c.b, channel(p, 0));
}

// A card raster placed with its card rectangle's top-left corner at (x, y).
Picture card_at(const xf::CardSpec& spec, int& x, int& y) {
    int W = 0, H = 0;
    std::vector<uint32_t> raster = xf::render_card_rgba(spec, W, H);
    const int m = int(xf::card_margin(spec));
    x -= m;
    y -= m;
    Picture pic(W, H);
    pic.px = std::move(raster);
    return pic;
}

// Distance from (px, py) to the segment a-b.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0;
    t = std::min(std::max(t, 0.0), 1.0);
    const double dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

Picture draw_icon(int size) {
    Picture icon(size, size);
    const bool large = size >= 48;

    // The sheet: a card with room around it for its shadow at the larger
    // sizes; at 16 and 32 pixels a shadow would only blur the edge.
    const int pad = large ? xf::round_half_away(size * 0.06) : size >= 32 ? 1 : 0;
    xf::CardSpec sheet;
    sheet.width = sheet.height = size - 2 * pad;
    sheet.radius = std::max(3, xf::round_half_away(size * 0.13));
    // The border ramp's outer pixel takes half the border colour at a width
    // of 1; small icons get 2 for an outline that shows on a white desktop.
    sheet.border_px = large ? std::max(1, size / 128) : 2;
    if (large) {
        sheet.shadow_dy = std::max(1, size / 64);
        sheet.shadow_blur = std::max(2, size / 24);
        sheet.shadow_alpha = 0.35;
    }
    sheet.top = kPaper;
    sheet.bottom = kPaperBottom;
    sheet.border = kBorder;
    int sx = pad, sy = pad;
    const Picture base = card_at(sheet, sx, sy);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) icon.px[size_t(y) * size + x] = base.at(x - sx, y - sy);

    // Everything on the sheet is clipped to its inside: the same shape
    // within the border (within its outer pixel on small icons), as a
    // coverage mask.
    const int b = large ? sheet.border_px : 1;
    xf::CardSpec inner_spec;
    inner_spec.width = inner_spec.height = sheet.width - 2 * b;
    inner_spec.radius = std::max(0, sheet.radius - b);
    inner_spec.top = inner_spec.bottom = kPaper;
    int ix = pad + b, iy = pad + b;
    const int x0 = ix, y0 = iy, inner = inner_spec.width;
    const Picture mask = card_at(inner_spec, ix, iy);
    auto paint = [&](int x, int y, Srgb c, double a) {
        blend(icon, x, y, c, a * channel(mask.at(x - ix, y - iy), 24) / 255.0);
    };

    // The header band, the grid below it and the line under the band. Lines
    // are whole pixels, 2 wide at 256 pixels.
    const int line = std::max(1, size / 96);
    const int header = std::max(2, xf::round_half_away(inner * 0.2));
    const int cols = size >= 32 ? 3 : 2;
    const int rows = size >= 48 ? 4 : size >= 32 ? 3 : 2;
    for (int y = y0; y < y0 + header; ++y)
        for (int x = x0; x < x0 + inner; ++x) paint(x, y, kHeader, 1);
    std::vector<int> h_lines = {y0 + header};
    for (int r = 1; r < rows; ++r) h_lines.push_back(y0 + header + (inner - header) * r / rows);
    for (int at : h_lines)
        for (int y = at; y < at + line; ++y)
            for (int x = x0; x < x0 + inner; ++x) paint(x, y, kGridLine, 1);
    for (int c = 1; c < cols; ++c) {
        const int at = x0 + inner * c / cols;
        for (int x = at; x < at + line; ++x)
            for (int y = y0; y < y0 + inner; ++y) paint(x, y, kGridLine, 1);
    }

    // The rising line over the grid, anti-aliased: coverage falls off over
    // the pixel on each side of the stroke; the distance to the polyline
    // gives round joins.
    const double pts[][2] = {{0.10, 0.86}, {0.36, 0.56}, {0.58, 0.68}, {0.90, 0.20}};
    const double top = y0 + header, span = inner - header;
    const double half = std::max(0.85, size / 36.0);
    for (int y = y0; y < y0 + inner; ++y)
        for (int x = x0; x < x0 + inner; ++x) {
            double d = 1e9;
            for (size_t i = 0; i + 1 < sizeof pts / sizeof pts[0]; ++i)
                d = std::min(d, segment_distance(x + 0.5, y + 0.5, x0 + pts[i][0] * inner,
                                                 top + pts[i][1] * span, x0 + pts[i + 1][0] * inner,
                                                 top + pts[i + 1][1] * span));
            paint(x, y, kSeries, half + 0.5 - d);
        }
    return icon;
}

// --- The .ico file: a directory of entries, then per image a
// BITMAPINFOHEADER, the 32-bit pixels bottom-up as B, G, R, A, and the 1-bit
// AND mask that renderers without alpha use (set where a pixel is fully
// transparent), its rows padded to 4 bytes.

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::vector<uint8_t> dib_of(const Picture& pic) {
    const int n = pic.width;
    const size_t mask_row = size_t((n + 31) / 32) * 4;
    std::vector<uint8_t> out;
    put32(out, 40);                                         // biSize
    put32(out, uint32_t(n));                                // biWidth
    put32(out, uint32_t(2 * n));                            // biHeight: the pixels and the mask
    put16(out, 1);                                          // biPlanes
    put16(out, 32);                                         // biBitCount
    put32(out, 0);                                          // biCompression: BI_RGB
    put32(out, uint32_t(size_t(n) * n * 4 + mask_row * n)); // biSizeImage
    for (int i = 0; i < 4; ++i) put32(out, 0); // resolution, colours used and important
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const uint32_t p = pic.at(x, y);
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
            out.push_back(uint8_t(p >> 24));
        }
    for (int y = n - 1; y >= 0; --y) {
        std::vector<uint8_t> row(mask_row, 0);
        for (int x = 0; x < n; ++x)
            if ((pic.at(x, y) >> 24) == 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> ico_of(const std::vector<Picture>& pictures) {
    std::vector<std::vector<uint8_t>> images;
    for (const Picture& p : pictures) images.push_back(dib_of(p));
    std::vector<uint8_t> out;
    put16(out, 0); // reserved
    put16(out, 1); // type: icon
    put16(out, uint32_t(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int n = pictures[i].width;
        out.push_back(uint8_t(n >= 256 ? 0 : n)); // 0 stands for 256
        out.push_back(uint8_t(n >= 256 ? 0 : n));
        out.push_back(0); // no palette
        out.push_back(0); // reserved
        put16(out, 1);    // planes
        put16(out, 32);   // bits per pixel
        put32(out, uint32_t(images[i].size()));
        put32(out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

// --- The window icon as C++ source: _NET_WM_ICON's list of CARDINALs, for
// each size its width, its height and its pixels as 0xAARRGGBB, row by row
// from the top (straight alpha, as the .ico's). A CARDINAL is a long in
// Xlib's hands, so the list is of unsigned long.

// The sizes window managers pick from: the title bar's and the task
// switcher's, at the common scales.
constexpr int kWindowSizes[] = {16, 32, 48};

std::vector<uint8_t> window_icon_source() {
    std::string out = "// Generated by tools/icon/tabrisk_icon --window-icon: the program icon as\n"
                      "// _NET_WM_ICON wants it (tabrisk_window_icon.h).\n"
                      "#include \"tabrisk_window_icon.h\"\n\n"
                      "const unsigned long kTabriskWindowIcon[] = {\n";
    char word[32];
    for (int size : kWindowSizes) {
        const Picture pic = draw_icon(size);
        std::snprintf(word, sizeof word, "    %d, %d,", size, size);
        out += word;
        for (size_t i = 0; i < pic.px.size(); ++i) {
            std::snprintf(word, sizeof word, "%s0x%08x,", i % 6 ? " " : "\n    ",
                          static_cast<unsigned>(pic.px[i]));
            out += word;
        }
        out += "\n";
    }
    out += "};\n\nconst size_t kTabriskWindowIconLength =\n"
           "    sizeof kTabriskWindowIcon / sizeof kTabriskWindowIcon[0];\n";
    return std::vector<uint8_t>(out.begin(), out.end());
}

} // namespace

int main(int argc, char** argv) {
    const bool source = argc == 3 && std::strcmp(argv[1], "--window-icon") == 0;
    if (!source && (argc != 2 || argv[1][0] == '-')) {
        std::fputs("usage: tabrisk_icon OUTPUT.ico\n"
                   "       tabrisk_icon --window-icon OUTPUT.cpp\n",
                   stderr);
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (source) {
        bytes = window_icon_source();
    } else {
        std::vector<Picture> pictures;
        for (int size : kSizes) pictures.push_back(draw_icon(size));
        bytes = ico_of(pictures);
    }

    // Written beside the target and renamed, so that a failed run never
    // leaves half an icon where the build looks for one.
    const char* name = argv[argc - 1];
    const std::string target = name, part = target + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    // Windows' rename does not replace an existing file.
    if (ok && std::rename(part.c_str(), target.c_str()) != 0)
        ok = std::remove(target.c_str()) == 0 && std::rename(part.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "tabrisk_icon: cannot write %s: %s\n", name, std::strerror(errno));
        if (f) std::remove(part.c_str());
        return 1;
    }
    return 0;
}
