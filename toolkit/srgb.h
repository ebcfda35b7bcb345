// The colour value that every piece of drawing code shares.
#pragma once

#include <cstdint>

// An RGB colour, each channel 0..255, passed by value. Channels are ints so
// that colour arithmetic (mixes, gradients) can be written without casts;
// code that forms a pixel packs them as r << 16 | g << 8 | b.
struct Srgb {
    int32_t r = 0, g = 0, b = 0;
};

inline bool operator==(Srgb a, Srgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator!=(Srgb a, Srgb b) { return !(a == b); }
