// Pixel checks shared by the drawing tests of both fixtures (the widget
// tests' XGetImage grabs and the emulation tests' back buffers): the box
// around the pixels a test looks for, and an area drawn as text for a
// failure's message. Pixels are 0xRRGGBB; the caller says how to read one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

// The smallest box holding a set of pixels, and how many pixels there are.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1; // inclusive; -1 when empty
    int count = 0;

    void add(int x, int y) {
        if (count++ == 0) {
            left = right = x;
            top = bottom = y;
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // The edges; a test that cares for the count says so.
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.left << "," << b.top << ".." << b.right << "," << b.bottom
              << " n=" << b.count << "}";
}

// The box of the pixels of the area for which take(x, y) is true.
template <class Take> Box box_where(int x, int y, int w, int h, Take&& take) {
    Box box;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c)
            if (take(c, r)) box.add(c, r);
    return box;
}

// The area as text, one line per row: '#' where at(x, y) is `ink`, '.'
// where it is `paper`, '?' for anything else.
template <class At>
std::string picture_of(At&& at, int x, int y, int w, int h, uint32_t ink, uint32_t paper) {
    std::string out;
    for (int r = y; r < y + h; ++r) {
        for (int c = x; c < x + w; ++c) {
            const uint32_t p = at(c, r);
            out += p == ink ? '#' : p == paper ? '.' : '?';
        }
        out += '\n';
    }
    return out;
}
