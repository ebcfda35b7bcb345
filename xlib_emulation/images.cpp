// Pixmaps, bitmaps and client-side images.
//
// A pixmap is a drawable without a window: a 32-bit back buffer whatever its
// depth (a bitmap holds 0 or 1 per pixel). An XImage is plain memory in the
// caller's hands, 32 bits or 1 bit per pixel. XGetImage copies pixels out of
// a back buffer, XPutImage copies them back, straight into the buffer when
// the GC does not clip and through a temporary buffer and BitBlt when it does.
//
// Sizes come in as unsigned 32-bit values and are multiplied in 64 bits: a
// 32-bit width * height * 4 wraps to a small number at 65536 x 65536 or
// 46341 x 46341. Whatever cannot be addressed with an int byte count is
// refused (null or 0), as a DIB section of that size would be.
#include "x11_win32.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace x11w;

namespace {

constexpr int64_t kMaxImageBytes = INT_MAX;

bool one_bit(unsigned int depth) { return depth <= 1; }

// The pixel of an image at a position that may lie anywhere, 0 outside it.
uint32_t image_pixel(const XImage& im, int64_t x, int64_t y) {
    if (!im.data || x < 0 || y < 0 || x >= im.width || y >= im.height || im.bytes_per_line < 0)
        return 0;
    const char* row = im.data + y * im.bytes_per_line;
    if (im.bits_per_pixel == 1) return (static_cast<unsigned char>(row[x / 8]) >> (x & 7)) & 1u;
    uint32_t v;
    std::memcpy(&v, row + x * 4, 4);
    return v & 0xffffff;
}

// The part of the rectangle (x, y, width, height) that lies inside a
// width_limit x height_limit buffer, as offsets into the rectangle.
struct Span {
    int64_t first_col, end_col, first_row, end_row;
    bool empty() const { return first_col >= end_col || first_row >= end_row; }
};
Span inside(int64_t x, int64_t y, int64_t width, int64_t height, int width_limit,
            int height_limit) {
    return Span{std::max<int64_t>(0, -x), std::min<int64_t>(width, width_limit - x),
                std::max<int64_t>(0, -y), std::min<int64_t>(height, height_limit - y)};
}

} // namespace

extern "C" {

Pixmap XCreatePixmap(Display*, Drawable, unsigned int width, unsigned int height,
                     unsigned int depth) {
    Guard guard(g_mu);
    auto d = std::make_unique<DrawableImpl>();
    d->depth = depth;
    if (width > INT_MAX || height > INT_MAX) return 0;
    if (!make_dib(*d, static_cast<int>(width), static_cast<int>(height))) return 0;
    fill_dib(*d, 0);
    g_drawables.push_back(std::move(d));
    return static_cast<Pixmap>(g_drawables.size());
}

Pixmap XCreateBitmapFromData(Display*, Drawable, const char* data, unsigned int width,
                             unsigned int height) {
    // Without bits there is nothing to make the bitmap from.
    if (!data) return 0;
    const Pixmap id = XCreatePixmap(nullptr, 0, width, height, 1);
    if (!id) return 0;
    Guard guard(g_mu);
    DrawableImpl* d = drawable(id);
    // XBM rows: (width + 7) / 8 bytes each, no gaps, least significant bit
    // leftmost.
    const size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
    for (int r = 0; r < d->height; ++r) {
        const unsigned char* src = reinterpret_cast<const unsigned char*>(data) + r * row_bytes;
        uint32_t* dst = d->bits + static_cast<size_t>(r) * d->width;
        for (int c = 0; c < d->width; ++c) dst[c] = (src[c / 8] >> (c & 7)) & 1u;
    }
    return id;
}

int XFreePixmap(Display*, Pixmap pixmap) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(pixmap);
    if (!d || d->is_window || d->is_root) return 0;
    free_dib(*d);
    d->width = 0;
    d->height = 0;
    return 1;
}

XImage* XCreateImage(Display*, Visual*, unsigned int depth, int format, int offset, char* data,
                     unsigned int width, unsigned int height, int bitmap_pad, int bytes_per_line) {
    if (width > INT_MAX || height > INT_MAX || bytes_per_line < 0) return nullptr;
    const int64_t row_bytes = one_bit(depth) ? (int64_t{width} + 7) / 8 : int64_t{width} * 4;
    const int64_t stride = bytes_per_line ? bytes_per_line : row_bytes;
    // A stride shorter than a row would let the last row's pixels reach past
    // the end of the data, and the whole image must have an int byte count.
    if (stride < row_bytes || stride > kMaxImageBytes || stride * height > kMaxImageBytes)
        return nullptr;

    XImage* im = new XImage{};
    im->width = static_cast<int>(width);
    im->height = static_cast<int>(height);
    im->xoffset = offset;
    im->format = format;
    im->data = data;
    im->byte_order = LSBFirst;
    im->bitmap_unit = 32;
    im->bitmap_bit_order = LSBFirst;
    im->bitmap_pad = bitmap_pad ? bitmap_pad : 32;
    im->depth = static_cast<int>(depth);
    im->bytes_per_line = static_cast<int>(stride);
    im->bits_per_pixel = one_bit(depth) ? 1 : 32;
    im->red_mask = 0xff0000;
    im->green_mask = 0x00ff00;
    im->blue_mask = 0x0000ff;
    return im;
}

int XDestroyImage(XImage* image) {
    if (!image) return 0;
    std::free(image->data);
    delete image;
    return 1;
}

unsigned long XGetPixel(XImage* image, int x, int y) {
    return image ? image_pixel(*image, x, y) : 0;
}

int XPutPixel(XImage* image, int x, int y, unsigned long pixel) {
    if (!image || !image->data || x < 0 || y < 0 || x >= image->width || y >= image->height ||
        image->bytes_per_line < 0)
        return 0;
    char* row = image->data + static_cast<int64_t>(y) * image->bytes_per_line;
    if (image->bits_per_pixel == 1) {
        unsigned char& byte = reinterpret_cast<unsigned char&>(row[x / 8]);
        const unsigned char bit = static_cast<unsigned char>(1u << (x & 7));
        byte = pixel ? (byte | bit) : (byte & ~bit);
    } else {
        const uint32_t v = static_cast<uint32_t>(pixel);
        std::memcpy(row + static_cast<int64_t>(x) * 4, &v, 4);
    }
    return 1;
}

XImage* XGetImage(Display* display, Drawable id, int x, int y, unsigned int width,
                  unsigned int height, unsigned long, int format) {
    Guard guard(g_mu);
    DrawableImpl* d = drawable(id);
    if (!d || !d->bits) return nullptr;
    // An empty area has no pixels to get (and malloc(0) may answer null).
    if (width == 0 || height == 0 || int64_t{width} * 4 > INT_MAX) return nullptr;
    XImage* im = XCreateImage(display, nullptr, 32, format, 0, nullptr, width, height, 32,
                              static_cast<int>(width * 4));
    if (!im) return nullptr;
    const size_t bytes = static_cast<size_t>(im->bytes_per_line) * height;
    im->data = static_cast<char*>(std::malloc(bytes));
    if (!im->data) {
        delete im;
        return nullptr;
    }
    std::memset(im->data, 0, bytes);
    sync_bits();
    // Only the part inside the buffer is copied; the rest stays 0.
    const Span s = inside(x, y, width, height, d->width, d->height);
    for (int64_t i = s.first_row; !s.empty() && i < s.end_row; ++i)
        std::memcpy(im->data + i * im->bytes_per_line + s.first_col * 4,
                    d->bits + (y + i) * d->width + x + s.first_col,
                    static_cast<size_t>(s.end_col - s.first_col) * 4);
    return im;
}

int XPutImage(Display*, Drawable id, GC gc, XImage* image, int src_x, int src_y, int dest_x,
              int dest_y, unsigned int width, unsigned int height) {
    Guard guard(g_mu);
    GC g = ensure_gc(gc);
    DrawableImpl* d = drawable(id);
    if (!d || !d->bits || !d->hdc || !image || !image->data) return 0;

    // Only destination pixels inside the buffer can change, so the work is
    // bounded by the drawable however large width and height are.
    const Span s = inside(dest_x, dest_y, width, height, d->width, d->height);
    if (!g || (!g->clip_mask && !g->has_clip_rects)) {
        sync_bits();
        for (int64_t i = s.first_row; !s.empty() && i < s.end_row; ++i) {
            uint32_t* row = d->bits + (dest_y + i) * d->width + dest_x;
            for (int64_t j = s.first_col; j < s.end_col; ++j)
                row[j] = image_pixel(*image, src_x + j, src_y + i);
        }
        if (!s.empty())
            damage(*d, dest_x + s.first_col, dest_y + s.first_row, dest_x + s.end_col,
                   dest_y + s.end_row);
        // The pixels changed without a GC: should this drawable serve as a
        // clip mask, its cached region is stale.
        ++d->generation;
        return 1;
    }

    // Clipped: the visible part goes through a temporary buffer and a BitBlt
    // under the GC's clip region.
    if (s.empty()) return 1;
    DrawableImpl temp;
    const int tw = static_cast<int>(s.end_col - s.first_col);
    const int th = static_cast<int>(s.end_row - s.first_row);
    if (!make_dib(temp, tw, th)) return 0;
    for (int i = 0; i < th; ++i)
        for (int j = 0; j < tw; ++j)
            temp.bits[static_cast<size_t>(i) * tw + j] =
                image_pixel(*image, src_x + s.first_col + j, src_y + s.first_row + i);
    {
        Applied applied;
        apply_gc(applied, *d, *g, 0);
        damage_drawn(*d, *g, dest_x + s.first_col, dest_y + s.first_row, dest_x + s.end_col,
                     dest_y + s.end_row);
        BitBlt(d->hdc, static_cast<int>(dest_x + s.first_col),
               static_cast<int>(dest_y + s.first_row), tw, th, temp.hdc, 0, 0, SRCCOPY);
        g_gdi_pending = true;
    }
    free_dib(temp);
    return 1;
}

} // extern "C"
