// Text from outside the program (an argument, an environment variable, a
// file name) as a diagnostic may quote it.
#pragma once

#include <string>

// `text` with every control character written as \xNN (two lower-case hex
// digits per byte): C0 (0x00-0x1F), DEL (0x7F) and C1 (U+0080-U+009F, both
// UTF-8 encoded and as the bare bytes 0x80-0x9F that 8-bit terminals read
// as controls). An escape sequence therefore reaches the terminal as text
// (\x1b[31m) instead of as a command. Everything else, UTF-8 letters and
// any other byte, a backslash included, is kept exactly.
std::string pv_escape_controls(const std::string& text);
