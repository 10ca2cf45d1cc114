// The one escape of the tool's text: a byte that a line cannot carry as it
// stands (a control byte, a byte that is no character of the text's
// encoding, a backslash where one always begins an escape) is written as a
// backslash, an "x" and two upper-case hexadecimal digits, so that the byte
// can be had back.
#pragma once

#include <cstddef>
#include <string>

namespace rostrix {

// The length of an escape.
inline constexpr std::size_t kByteEscapeSize = 4;

// Writes the escape of `byte` (\xHH) at `out`; returns the place after it.
inline char* writeByteEscape(char* out, unsigned char byte) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    *out++ = '\\';
    *out++ = 'x';
    *out++ = kHexDigits[byte >> 4];
    *out++ = kHexDigits[byte & 0xF];
    return out;
}

// Appends the escape of `byte` to `out`.
inline void appendByteEscape(std::string& out, unsigned char byte) {
    char escape[kByteEscapeSize];
    writeByteEscape(escape, byte);
    out.append(escape, sizeof escape);
}

}  // namespace rostrix
