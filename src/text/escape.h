// The one escape of the tool's text: a byte that a line cannot carry as it
// stands (a control byte, a byte that is no character of the text's
// encoding, a backslash where one always begins an escape) is written as a
// backslash, an "x" and two upper-case hexadecimal digits, so that the byte
// can be had back.
#pragma once

#include <string>

namespace rostrix {

// Appends the escape of `byte` (\xHH) to `out`.
inline void appendByteEscape(std::string& out, unsigned char byte) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    const char escape[4] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    out.append(escape, sizeof escape);
}

}  // namespace rostrix
