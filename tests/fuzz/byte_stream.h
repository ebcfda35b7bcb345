// The input of a fuzz target read as a program of bytes: the input's own
// bytes first, then pseudo-random ones seeded from all of them, so that a
// target can run a fixed least number of steps however short its input is,
// and every mutation of the input still changes what follows.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteStream {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint64_t state = 0x9e3779b97f4a7c15u;

    ByteStream(const uint8_t* d, size_t n) : data(d), size(n) {
        for (size_t i = 0; i < n; ++i) state = (state ^ d[i]) * 0x100000001b3u; // FNV-1a
    }
    bool input_left() const { return pos < size; }
    uint8_t byte() {
        if (pos < size) return data[pos++];
        state ^= state << 13; // xorshift64
        state ^= state >> 7;
        state ^= state << 17;
        return uint8_t(state >> 24);
    }
};
