// One Shift_JIS character and its Unicode code point, both ways, as browsers
// read and write "Shift_JIS": ASCII and 0x80 stand for themselves, 0xA1 to
// 0xDF for the half-width katakana, and a lead byte with a trail byte for the
// character the table gives.
#pragma once

#include <cstddef>
#include <string_view>

namespace rostrix {

struct ShiftJisCharacter {
    char32_t code;       // the character, when `valid`
    std::size_t length;  // the bytes it takes; when not `valid`, the bytes
                         // that stand for nothing (1, or 2 for a lead byte
                         // and a non-ASCII byte that make no character)
    bool valid;
};

// The character that begins at `bytes[pos]` (pos < bytes.size()). A lead
// byte followed by an ASCII byte that makes no character with it is a fault
// of one byte: the ASCII byte is a character of its own.
ShiftJisCharacter decodeShiftJisCharacter(std::string_view bytes, std::size_t pos);

// Writes the Shift_JIS bytes of `code` to `out`: 1 or 2, or 0 when Shift_JIS
// cannot write it. Where several codes decode to one character, the first
// is written, except that the NEC-selected IBM extensions (lead bytes 0xED
// and 0xEE) yield to the IBM extensions (0xFA to 0xFC) that hold the same
// characters. Besides, U+00A5 (yen) is written 0x5C and U+203E (overline)
// 0x7E, as browsers do, and the seven characters that JIS mappings give to
// codes that browsers decode otherwise (the wave dash U+301C for 0x8160, the
// minus sign U+2212 for 0x817C, ...) as those codes.
// The user-defined characters U+E000 to U+E757 are written as the codes
// 0xF040 to 0xF9FC that decode to them, as Windows writes them.
int encodeShiftJisCharacter(char32_t code, unsigned char out[2]);

// Whether the two-byte code `lead`, `trail` (one that decodes to a
// character) is the code encodeShiftJisCharacter writes for that character,
// so that reading it and writing it again gives the same bytes.
bool isWrittenAsRead(unsigned char lead, unsigned char trail);

}  // namespace rostrix
