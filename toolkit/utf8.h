// UTF-8 as the toolkit edits it. Text is UTF-8 bytes everywhere and
// positions in it are byte indices; editing moves by whole code points, so
// that no edit ever leaves part of a sequence behind.
//
// A unit is one well-formed sequence (the shortest form of a scalar value:
// no overlong forms, no surrogates, nothing beyond U+10FFFF), or a single
// byte that begins none. Text that is not UTF-8 (a stored cell that came
// from elsewhere) thus still edits byte by byte where it is broken, and the
// boundaries of units are the same whichever way they are walked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The length (1 to 4) of the well-formed sequence that starts at s[i] of the
// n bytes at s, and its code point in *code; 0 when none starts there.
size_t pv_utf8_sequence(const char* s, size_t n, size_t i, uint32_t* code = nullptr);

// The unit boundary after i (the length at the end), before i (0 at the
// start), and at or before i (a position inside a sequence goes to its
// start; past the end, the length).
size_t pv_utf8_next(const std::string& s, size_t i);
size_t pv_utf8_prev(const std::string& s, size_t i);
size_t pv_utf8_floor(const std::string& s, size_t i);

// The number of units in n bytes.
size_t pv_utf8_count(const char* s, size_t n);

// Whether the text a key produced may be typed: one or more well-formed
// sequences, and not one of them a control character (C0, DEL or C1). A
// null or empty text is not. Such text is inserted whole or not at all.
bool pv_utf8_typable(const char* text);

// Appends the UTF-8 of a code point (U+FFFD for one that is not a scalar
// value).
void pv_utf8_append(std::string& out, uint32_t code);

// Latin-1 bytes (each byte its own code point) as UTF-8.
std::string pv_latin1_to_utf8(const char* s, size_t n);
