// Pixmaps, bitmaps and client-side images, and the sizes that a 32-bit
// width * height * 4 would get wrong.
#include "canvas_fixture.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

using Pixmaps = CanvasTest;
using Images = CanvasTest;
using PutImage = CanvasTest;
using HostileSizes = CanvasTest;

// A malloc'ed 32-bit image whose pixel (x, y) is base + y * 256 + x.
XImage* numbered_image(int w, int h, uint32_t base = 0x100000) {
    // The cast comes first so that the whole product is computed as size_t. The block must come
    // from malloc because XDestroyImage frees the data along with the record.
    char* data = static_cast<char*>(std::malloc(static_cast<size_t>(w) * h * 4));
    XImage* im = XCreateImage(nullptr, nullptr, 24, ZPixmap, 0, data, w, h, 32, 0);
    // Each value names its own source position, with the row above the low byte and the column in
    // it: pixel (3, 2) holds 0x100203. This stays unambiguous up to a width of 256.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) XPutPixel(im, x, y, base + y * 256 + x);
    // The caller owns the image and must end with XDestroyImage, with no separate free of the
    // data.
    return im;
}

// ---------------------------------------------------------------------------
// Pixmaps and bitmaps

TEST_F(Pixmaps, APixmapIsADrawableOfZeroPixelsAtItsDepth) {
    const Pixmap p = XCreatePixmap(display, canvas, 7, 5, 1);
    ASSERT_NE(p, 0u);
    // Identifiers are handed out in sequence, so this holds only while the canvas is the last
    // drawable made before the pixmap.
    EXPECT_EQ(p, canvas + 1);
    unsigned w = 0, h = 0, depth = 0;
    EXPECT_EQ(XGetGeometry(display, p, nullptr, nullptr, nullptr, &w, &h, nullptr, &depth), 1);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 5u);
    EXPECT_EQ(depth, 1u);
    EXPECT_FALSE(buffer(p)->is_window);
    // Even at depth 1 the buffer keeps one array element a pixel, hence 7 * 5 = 35 elements and no
    // packed bits.
    for (int i = 0; i < 35; ++i) EXPECT_EQ(buffer(p)->bits[i], 0u);
}

TEST_F(Pixmaps, BitmapDataIsReadInXbmOrder) {
    // Width 10: two bytes a row, least significant bit leftmost.
    const unsigned char bits[] = {0x01, 0x00, 0x80, 0x02, 0xff, 0x03};
    // In the middle row, bit 7 of 0x80 is column 7, and bit 1 of the second byte, 0x02, is column
    // 8 + 1 = 9. The six unused high bits of each second byte are padding.
    const Pixmap p =
        XCreateBitmapFromData(display, canvas, reinterpret_cast<const char*>(bits), 10, 3);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(buffer(p)->depth, 1u);
    std::string rows;
    for (int y = 0; y < 3; ++y) {
        // The index counts pixels, 10 a row without padding, while the source data takes two whole
        // bytes a row.
        for (int x = 0; x < 10; ++x) rows += buffer(p)->bits[y * 10 + x] ? '1' : '0';
        rows += '\n';
    }
    EXPECT_EQ(rows, "1000000000\n"
                    "0000000101\n"
                    "1111111111\n");
    // Null data and a height of 0 are both refused with 0, the value that names no drawable.
    EXPECT_EQ(XCreateBitmapFromData(display, canvas, nullptr, 10, 3), 0u);
    EXPECT_EQ(XCreateBitmapFromData(display, canvas, reinterpret_cast<const char*>(bits), 10, 0),
              0u);
}

TEST_F(Pixmaps, FreeingReleasesOnlyTheBufferAndRefusesWindowsAndTheRoot) {
    const Pixmap p = XCreatePixmap(display, canvas, 4, 4, 32);
    EXPECT_EQ(XFreePixmap(display, p), 1);
    // The record outlives its pixels: the identifier still leads to an entry, now with no bits and
    // a width of 0, which is how later calls can tell that it was freed.
    EXPECT_EQ(buffer(p)->bits, nullptr);
    EXPECT_EQ(buffer(p)->width, 0);
    EXPECT_EQ(XFreePixmap(display, p), 1); // again: nothing changes
    // Drawing to a freed pixmap and reading from it must fail cleanly, because the old identifier
    // still finds a record whose bits are null.
    EXPECT_EQ(XFillRectangle(display, p, gc, 0, 0, 2, 2), 0);
    EXPECT_EQ(XGetImage(display, p, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
    // Since slots are not reused, a stale identifier cannot come to name a newer pixmap.
    EXPECT_EQ(XCreatePixmap(display, canvas, 4, 4, 32), p + 1); // the slot stays taken

    // The root, the null identifier, an unknown number and a window are each refused with 0,
    // unlike the repeated free above, which answers 1.
    EXPECT_EQ(XFreePixmap(display, PVXRootWindow(display, 0)), 0);
    EXPECT_EQ(XFreePixmap(display, 0), 0);
    EXPECT_EQ(XFreePixmap(display, 12345), 0);
    const Window w = XCreateSimpleWindow(display, 1, 0, 0, 8, 8, 0, 0, 0); // never mapped
    EXPECT_EQ(XFreePixmap(display, w), 0);
    // The refusal has to come before anything is released, or the window would lose its pixels.
    EXPECT_NE(buffer(w)->bits, nullptr);
}

// This is a plain TEST because slot 1 must still be free when the pixmap is made. It relies on an
// empty drawable table at the start.
TEST(PixmapsWithoutDisplay, APixmapNeedsNoOpenDisplayAndTakesTheFirstSlot) {
    const Pixmap p = XCreatePixmap(nullptr, 0, 3, 3, 32);
    EXPECT_EQ(p, 1u);
    Display* d = XOpenDisplay(nullptr);
    EXPECT_EQ(PVXRootWindow(d, 0), 1u); // the nominal root identifier
    // The pixmap holds slot 1, so the root's own record lands in slot 2, while PVXRootWindow goes
    // on answering 1. The number 1 therefore does not always lead to the root's record.
    EXPECT_TRUE(x11w::drawable(2)->is_root);
    XCloseDisplay(d);
}

// ---------------------------------------------------------------------------
// Images

TEST_F(Images, CreateFillsTheRecordFromItsArguments) {
    struct Case {
        unsigned depth;
        unsigned width;
        int pad, bpl;
        int want_bpl, want_bpp, want_pad;
    };
    // A pad or stride of 0 asks for the default. The default pad is 32, but the computed stride is
    // only rounded up to whole bytes: 10 one-bit pixels give 2 bytes and 17 give 3, not 4. Depth 0
    // counts as one bit a pixel, and depth 24 takes 32 bits, so 10 pixels need 40 bytes. A stride
    // that is given and long enough is kept, as with 64.
    const Case cases[] = {
        {24, 10, 0, 0, 40, 32, 32}, {32, 10, 8, 0, 40, 32, 8},    {1, 10, 0, 0, 2, 1, 32},
        {0, 17, 0, 0, 3, 1, 32},    {24, 10, 32, 64, 64, 32, 32}, {1, 8, 16, 4, 4, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " width " << c.width);
        XImage* im = XCreateImage(display, PVXDefaultVisual(display, 0), c.depth, ZPixmap, 3,
                                  nullptr, c.width, 6, c.pad, c.bpl);
        ASSERT_NE(im, nullptr);
        EXPECT_EQ(im->width, static_cast<int>(c.width));
        EXPECT_EQ(im->height, 6);
        EXPECT_EQ(im->xoffset, 3);
        EXPECT_EQ(im->format, ZPixmap);
        EXPECT_EQ(im->byte_order, LSBFirst);
        EXPECT_EQ(im->bitmap_unit, 32);
        EXPECT_EQ(im->bitmap_bit_order, LSBFirst);
        EXPECT_EQ(im->bitmap_pad, c.want_pad);
        EXPECT_EQ(im->depth, static_cast<int>(c.depth));
        EXPECT_EQ(im->bytes_per_line, c.want_bpl);
        EXPECT_EQ(im->bits_per_pixel, c.want_bpp);
        EXPECT_EQ(im->red_mask, 0xff0000u);
        EXPECT_EQ(im->blue_mask, 0x0000ffu);
        // The record's function table stays unset, so pixels must be reached through XGetPixel and
        // XPutPixel and not through im->f.
        EXPECT_EQ(im->f.get_pixel, nullptr);
        EXPECT_EQ(XDestroyImage(im), 1);
    }
    // A stride too short for a row would let reads run past the data.
    EXPECT_EQ(XCreateImage(display, nullptr, 24, ZPixmap, 0, nullptr, 10, 6, 32, 39), nullptr);
    // Ten pixels of 4 bytes need 40 bytes a row, so the 39 above is one byte short. A negative
    // stride is refused too, even when its magnitude would be enough.
    EXPECT_EQ(XCreateImage(display, nullptr, 24, ZPixmap, 0, nullptr, 10, 6, 32, -40), nullptr);
    EXPECT_EQ(XDestroyImage(nullptr), 0);
}

TEST_F(Images, PixelsRoundTripAndStayInRange) {
    XImage* im = numbered_image(5, 4);
    EXPECT_EQ(XGetPixel(im, 3, 2), 0x100203u);
    EXPECT_EQ(XPutPixel(im, 1, 1, 0xff123456), 1);
    EXPECT_EQ(XGetPixel(im, 1, 1), 0x123456u); // the top byte is stored but not read
    uint32_t raw;
    // Pixel (1, 1) starts one stride plus 4 bytes into the data. Copying the raw word shows the
    // top byte, which XGetPixel masks off.
    std::memcpy(&raw, im->data + im->bytes_per_line + 4, 4);
    EXPECT_EQ(raw, 0xff123456u);
    // The first four pairs lie one step past each edge, and the last takes both coordinates to the
    // ends of int, where an index computed before the range check would overflow.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {5, 0}, {0, 4}, {INT_MIN, INT_MAX}}) {
        EXPECT_EQ(XGetPixel(im, x, y), 0u);
        EXPECT_EQ(XPutPixel(im, x, y, 1), 0);
    }
    EXPECT_EQ(XGetPixel(nullptr, 0, 0), 0u);
    EXPECT_EQ(XPutPixel(nullptr, 0, 0, 1), 0);
    XDestroyImage(im);

    // One bit a pixel, least significant bit first.
    XImage* bits = XCreateImage(nullptr, nullptr, 1, XYBitmap, 0,
                                static_cast<char*>(std::calloc(2 * 2, 1)), 10, 2, 8, 0);
    // Rows of 10 bits take 2 bytes, so pixel (9, 1) is in byte 2 + 9 / 8 = 3 at bit 9 % 8 = 1,
    // which is 0x02. The value 7 has to fit in that single bit and reads back as 1.
    EXPECT_EQ(XPutPixel(bits, 0, 0, 1), 1);
    EXPECT_EQ(XPutPixel(bits, 9, 1, 7), 1);
    EXPECT_EQ(static_cast<unsigned char>(bits->data[0]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(bits->data[3]), 0x02);
    EXPECT_EQ(XGetPixel(bits, 9, 1), 1u);
    EXPECT_EQ(XGetPixel(bits, 8, 1), 0u);
    // Writing 0 must clear the bit; a write that only set bits would leave 0x02 here.
    XPutPixel(bits, 9, 1, 0);
    EXPECT_EQ(static_cast<unsigned char>(bits->data[3]), 0x00);
    XDestroyImage(bits);

    // An image without data is a valid record, so the accessors must check the data pointer as
    // well as the coordinates.
    XImage* empty = XCreateImage(nullptr, nullptr, 24, ZPixmap, 0, nullptr, 3, 3, 32, 0);
    EXPECT_EQ(XGetPixel(empty, 1, 1), 0u);
    EXPECT_EQ(XPutPixel(empty, 1, 1, 5), 0);
    XDestroyImage(empty);
}

TEST_F(Images, GetImageReadsZerosOutsideTheDrawable) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            buffer()->bits[y * kWidth + x] = 0xab000000u | (y << 8) | x;
    // The area starts at (-2, -2), so image pixel (2, 2) is canvas pixel (0, 0), and the first two
    // rows and columns have no source.
    XImage* im = XGetImage(display, canvas, -2, -2, 4, 4, AllPlanes, ZPixmap);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 4);
    EXPECT_EQ(im->bytes_per_line, 16);
    EXPECT_EQ(im->bits_per_pixel, 32);
    EXPECT_EQ(im->depth, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // For example, image pixel (3, 3) is canvas pixel (1, 1) and must hold 0xab000101.
            const uint32_t want = (x < 2 || y < 2) ? 0u : 0xab000000u | ((y - 2) << 8) | (x - 2);
            uint32_t raw;
            std::memcpy(&raw, im->data + y * 16 + x * 4, 4);
            EXPECT_EQ(raw, want) << x << "," << y; // copied whole, top byte too
        }
    XDestroyImage(im);

    // Only the first pixel of this 3 x 2 area is on the canvas, at its bottom right corner. The
    // expected value leaves out 0xab because XGetPixel drops the top byte.
    im = XGetImage(display, canvas, kWidth - 1, kHeight - 1, 3, 2, AllPlanes, ZPixmap);
    EXPECT_EQ(XGetPixel(im, 0, 0), static_cast<unsigned long>(((kHeight - 1) << 8) | (kWidth - 1)));
    EXPECT_EQ(XGetPixel(im, 1, 0), 0u);
    EXPECT_EQ(XGetPixel(im, 0, 1), 0u);
    XDestroyImage(im);

    EXPECT_EQ(XGetImage(display, 0, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
    EXPECT_EQ(XGetImage(display, 777, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
    // A depth-1 pixmap reads as 32-bit pixels of 0 and 1.
    const char one[] = {0x02};
    // In 0x02 only bit 1 is set, so of the three pixels only the middle one is 1.
    const Pixmap bitmap = XCreateBitmapFromData(display, canvas, one, 3, 1);
    im = XGetImage(display, bitmap, 0, 0, 3, 1, AllPlanes, ZPixmap);
    EXPECT_EQ(im->bits_per_pixel, 32);
    EXPECT_EQ(XGetPixel(im, 0, 0), 0u);
    EXPECT_EQ(XGetPixel(im, 1, 0), 1u);
    XDestroyImage(im);
}

// ---------------------------------------------------------------------------
// XPutImage: the direct and the clipped path

TEST_F(PutImage, UnclippedWritesStraightIntoTheBufferSkippingWhatFallsOutside) {
    XImage* im = numbered_image(6, 5);
    XSetFunction(display, gc, GXxor); // not applied to images
    // The generation is part of the key of a cached mask region (see ClipKey), so a write that
    // left it unchanged would let a region built from the old pixels be used again.
    const uint32_t generation = buffer()->generation;
    // Columns 37 to 41 are asked for and three fit; rows -1 to 3 are asked for and four fit.
    // Canvas row y shows source row y + 2, so (37, 0) gets 0x100201. Skipping a row or column at
    // the edge must advance the source with it.
    EXPECT_EQ(XPutImage(display, canvas, gc, im, 1, 1, kWidth - 3, -1, 5, 5), 1);
    EXPECT_NE(buffer()->generation, generation); // its pixels changed
    // Destination (37..39, 0..2) from source (1 + 0..2, 1 + 1..3); row -1 skipped.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(at(kWidth - 3 + x, y), y < 3 ? 0x100000u + (y + 2) * 256 + (x + 1) : 0u)
                << x << "," << y; // source row 5 lies below the image
    // Three columns by four rows: the row of zeros from below the image counts as written.
    EXPECT_EQ(touched().count, 12);

    // Source pixels beyond the image read as 0.
    fill(kBackground);
    // A null GC means no clipping. Of the 4 x 4 area from source (4, 3), only 2 x 2 pixels lie
    // inside the 6 x 5 image, yet all 16 are written.
    XPutImage(display, canvas, nullptr, im, 4, 3, 0, 0, 4, 4);
    EXPECT_EQ(at(0, 0), 0x100304u);
    EXPECT_EQ(at(1, 1), 0x100405u);
    EXPECT_EQ(at(2, 0), 0u);
    EXPECT_EQ(at(0, 2), 0u);
    EXPECT_EQ(touched(), (Box{0, 0, 3, 3}));
    XDestroyImage(im);
}

TEST_F(PutImage, TheDefaultGcIgnoresOtherGcsClipsAndAnEmptyListWritesNothing) {
    XImage* im = numbered_image(4, 4);
    GC clipped = XCreateGC(display, canvas, 0, nullptr);
    XRectangle r = {1, 1, 2, 1};
    XSetClipRectangles(display, clipped, 0, 0, &r, 1, Unsorted);
    EXPECT_EQ(XPutImage(display, canvas, PVXDefaultGC(display, 0), im, 0, 0, 0, 0, 4, 4), 1);
    EXPECT_EQ(touched().count, 16);

    fill(kBackground);
    EXPECT_EQ(XPutImage(display, canvas, clipped, im, 0, 0, 0, 0, 4, 4), 1);
    // The box holds inclusive corners, so a rectangle 2 wide and 1 high at (1, 1) ends at (2, 1).
    EXPECT_EQ(touched(), (Box{1, 1, 2, 1}));
    EXPECT_EQ(at(1, 1), 0x100101u);
    EXPECT_EQ(at(2, 1), 0x100102u);

    fill(kBackground);
    // A list of zero rectangles clips everything away, whereas a mask of None removes the clip.
    // The call still answers 1, because drawing nothing is not a failure.
    XSetClipRectangles(display, clipped, 0, 0, &r, 0, Unsorted);
    EXPECT_EQ(XPutImage(display, canvas, clipped, im, 0, 0, 0, 0, 4, 4), 1);
    EXPECT_EQ(touched().count, 0);
    XDestroyImage(im);
}

TEST_F(PutImage, TheClippedPathPlacesPartlyOutsideRectanglesLikeTheDirectOne) {
    XImage* im = numbered_image(8, 8);
    GC clipped = XCreateGC(display, canvas, 0, nullptr);
    XRectangle all = {-100, -100, 1000, 1000}; // clips nothing, but takes the clipped path
    XSetClipRectangles(display, clipped, 0, 0, &all, 1, Unsorted);
    struct Case {
        int sx, sy, dx, dy;
        unsigned w, h;
    };
    // The cases are an area wholly inside, one cut at the top left with a source offset, one cut
    // at the bottom right, one whose source runs out after 3 x 3 pixels, and one far larger than
    // both image and canvas.
    for (Case c : {Case{0, 0, 3, 4, 8, 8}, Case{2, 1, -3, -2, 8, 8}, Case{0, 0, 36, 27, 8, 8},
                   Case{5, 5, 10, 10, 8, 8}, Case{0, 0, 0, 0, 65536, 65536}}) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy);
        fill(kBackground);
        // The null GC takes the direct path, and its picture is the reference for the clipped one.
        // The canvas is reset before each call so that pixels written by one path alone show up as
        // a difference.
        EXPECT_EQ(XPutImage(display, canvas, nullptr, im, c.sx, c.sy, c.dx, c.dy, c.w, c.h), 1);
        const std::vector<uint32_t> direct = pixels();
        fill(kBackground);
        EXPECT_EQ(XPutImage(display, canvas, clipped, im, c.sx, c.sy, c.dx, c.dy, c.w, c.h), 1);
        EXPECT_EQ(pixels(), direct);
    }
    XDestroyImage(im);
}

TEST_F(PutImage, RoundTripsKeepEveryPixelAndOneBitImagesWriteZerosAndOnes) {
    // An odd multiplier modulo 2^24 gives every pixel a different value, so a shifted or swapped
    // pixel cannot go unnoticed. The top byte stays 0.
    for (int i = 0; i < kWidth * kHeight; ++i) buffer()->bits[i] = (i * 40503u) & 0xffffff;
    XImage* whole = XGetImage(display, canvas, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    const std::vector<uint32_t> before = pixels();
    fill(kBackground);
    EXPECT_EQ(XPutImage(display, canvas, gc, whole, 0, 0, 0, 0, kWidth, kHeight), 1);
    EXPECT_EQ(pixels(), before);
    // Through a pixmap and back.
    const Pixmap p = XCreatePixmap(display, canvas, kWidth, kHeight, 32);
    XPutImage(display, p, gc, whole, 0, 0, 0, 0, kWidth, kHeight);
    fill(kBackground);
    XCopyArea(display, p, canvas, gc, 0, 0, kWidth, kHeight, 0, 0);
    EXPECT_EQ(pixels(), before);
    XDestroyImage(whole);

    XImage* bits = XCreateImage(nullptr, nullptr, 1, XYBitmap, 0,
                                static_cast<char*>(std::calloc(2, 1)), 9, 1, 8, 0);
    XPutPixel(bits, 0, 0, 1);
    XPutPixel(bits, 8, 0, 1);
    fill(kBackground);
    // One-bit pixels arrive as the plain values 0 and 1, not as the GC's foreground and
    // background. Pixel 8 comes from the second byte, and the spare bits after it must not reach
    // column 9.
    XPutImage(display, canvas, gc, bits, 0, 0, 0, 0, 9, 1);
    EXPECT_EQ(at(0, 0), 1u);
    EXPECT_EQ(at(1, 0), 0u);
    EXPECT_EQ(at(8, 0), 1u);
    EXPECT_EQ(at(9, 0), kBackground);
    XDestroyImage(bits);

    EXPECT_EQ(XPutImage(display, canvas, gc, nullptr, 0, 0, 0, 0, 1, 1), 0);
    XImage* no_data = XCreateImage(nullptr, nullptr, 24, ZPixmap, 0, nullptr, 2, 2, 32, 0);
    EXPECT_EQ(XPutImage(display, canvas, gc, no_data, 0, 0, 0, 0, 2, 2), 0);
    EXPECT_EQ(XPutImage(display, 4321, gc, no_data, 0, 0, 0, 0, 2, 2), 0);
    XDestroyImage(no_data);
}

// ---------------------------------------------------------------------------
// Sizes that wrap a 32-bit width * height * 4: 65536^2 * 4 is 2^34 (0 in 32
// bits) and 46341^2 * 4 is just past 2^33 (about 4 MB in 32 bits).

struct Size {
    unsigned w, h;
};
// The other entries wrap as well: 0x7fffffff * 4 is 0x1fffffffc, which is -4 as a 32-bit int, and
// 0x80000000 * 2 * 4 is 2^34, which becomes 0. Widths from 0x80000000 up also turn negative when
// converted to int.
const Size kHostile[] = {
    {65536, 65536},
    {46341, 46341},
    {0x7fffffff, 1},
    {1, 0x7fffffff},
    {0x7fffffff, 0x7fffffff},
    {0x80000000u, 2},
    {0xffffffffu, 0xffffffffu},
    {23171, 23171}, // 23171^2 * 4 > 2^31 - 1
};

TEST_F(HostileSizes, PixmapsAndImagesThatCannotBeAddressedAreRefused) {
    const size_t slots = x11w::g_drawables.size();
    for (Size s : kHostile) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        EXPECT_EQ(XCreatePixmap(display, canvas, s.w, s.h, 32), 0u);
        EXPECT_EQ(XCreateImage(display, nullptr, 24, ZPixmap, 0, nullptr, s.w, s.h, 32, 0),
                  nullptr);
        // The canvas is small, but the image is sized by the requested area, so the request itself
        // has to be refused.
        EXPECT_EQ(XGetImage(display, canvas, 0, 0, s.w, s.h, AllPlanes, ZPixmap), nullptr);
        // There is just one byte of data, so the size must be refused before any of it is read.
        char byte = 0x7f;
        EXPECT_EQ(XCreateBitmapFromData(display, canvas, &byte, s.w, s.h), 0u);
    }
    // Zero sizes split the calls: pixmaps and XGetImage refuse them, while XCreateImage accepts
    // them because it only describes memory.
    for (Size s : {Size{0, 10}, Size{10, 0}, Size{0, 0}}) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        EXPECT_EQ(XCreatePixmap(display, canvas, s.w, s.h, 32), 0u);
        EXPECT_EQ(XGetImage(display, canvas, 0, 0, s.w, s.h, AllPlanes, ZPixmap), nullptr);
        XImage* empty = XCreateImage(display, nullptr, 24, ZPixmap, 0, nullptr, s.w, s.h, 32, 0);
        ASSERT_NE(empty, nullptr); // an empty image is a valid description
        EXPECT_EQ(XGetPixel(empty, 0, 0), 0u);
        XDestroyImage(empty);
    }
    EXPECT_EQ(x11w::g_drawables.size(), slots); // no refusal took a slot
    // One bit a pixel, the same sizes are a few hundred megabytes: allowed
    // as a description, never touched here.
    XImage* big = XCreateImage(display, nullptr, 1, XYBitmap, 0, nullptr, 65536, 65536, 32, 0);
    ASSERT_NE(big, nullptr);
    // 65536 bits are 8192 bytes a row, and 65536 such rows make 2^29 bytes, which can be
    // addressed.
    EXPECT_EQ(big->bytes_per_line, 8192);
    XDestroyImage(big);
    // An explicit stride whose total wraps is refused too.
    EXPECT_EQ(XCreateImage(display, nullptr, 24, ZPixmap, 0, nullptr, 16, 65536, 32, 65536),
              nullptr);
}

TEST_F(HostileSizes, PutImageOfAHugeAreaTouchesOnlyTheBufferAndReadsOnlyTheImage) {
    // The image is 3 x 2 inside a larger allocation whose tail is a canary:
    // reading past the image would show as pixels other than 0.
    const size_t image_bytes = 3 * 2 * 4;
    char* data = static_cast<char*>(std::malloc(image_bytes + 64));
    std::memset(data + image_bytes, 0x5a, 64);
    XImage* im = XCreateImage(display, nullptr, 24, ZPixmap, 0, data, 3, 2, 32, 0);
    // The pixels run from 0x010101 to 0x060606 and are never 0, so they cannot be mistaken for the
    // zeros expected beyond the image.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) XPutPixel(im, x, y, 0x010101u * (1 + x + 3 * y));
    // This clip covers exactly the whole canvas, so the clipped path must give the same pixels as
    // the direct one.
    GC clipped = XCreateGC(display, canvas, 0, nullptr);
    XRectangle all = {0, 0, kWidth, kHeight};
    XSetClipRectangles(display, clipped, 0, 0, &all, 1, Unsorted);
    for (GC g : {gc, clipped}) {
        for (Size s : kHostile) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
            fill(kBackground);
            EXPECT_EQ(XPutImage(display, canvas, g, im, 0, 0, 0, 0, s.w, s.h), 1);
            // The image where it lies, 0 for the rest of the area (not the
            // next row, not the canary), the background outside the area.
            std::vector<uint32_t> want(kWidth * kHeight, kBackground);
            // The bounds use both canvas and area, since some areas are thin: 1 x 0x7fffffff
            // writes column 0 alone, and 0x7fffffff x 1 row 0 alone.
            for (unsigned y = 0; y < kHeight && y < s.h; ++y)
                for (unsigned x = 0; x < kWidth && x < s.w; ++x)
                    want[y * kWidth + x] = x < 3 && y < 2 ? 0x010101u * (1 + x + 3 * y) : 0u;
            EXPECT_EQ(pixels(), want);
        }
        // Far away from the buffer, in any direction.
        fill(kBackground);
        // The right edge, INT_MAX + 0xffffffff, does not fit in 32 bits; a wrapped sum could place
        // the area over the canvas.
        EXPECT_EQ(XPutImage(display, canvas, g, im, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0xffffffffu,
                            0xffffffffu),
                  1);
        EXPECT_EQ(touched().count, 0); // starts right of the buffer
        // Canvas column d maps to source column INT_MAX + d - INT_MIN = 2^32 - 1 + d. In 32 bits
        // that would be 0 at d = 1, and likewise for rows, so wrapped arithmetic would show the
        // image at (1, 1).
        EXPECT_EQ(XPutImage(display, canvas, g, im, INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0xffffffffu,
                            0xffffffffu),
                  1);
        // Reaches over the whole buffer from far above and left, with
        // source positions far outside the image: every pixel becomes 0.
        EXPECT_EQ(pixels(), std::vector<uint32_t>(kWidth * kHeight, 0u));
    }
    // This frees the whole malloc'ed block, canary included, since the image took over the
    // pointer.
    XDestroyImage(im);
}

} // namespace
