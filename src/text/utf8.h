// UTF-8 text: reading and writing one character, and telling UTF-8 text
// apart from other bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rostrix {

struct Utf8Character {
    char32_t code;       // the character, when length > 0
    std::size_t length;  // its bytes: 1 to 4; 0 when the bytes at that place
                         // are no UTF-8 (a stray or cut sequence, an overlong
                         // form, a surrogate, a value past U+10FFFF)
};

// The character that begins at `text[pos]` (pos < text.size()).
Utf8Character decodeUtf8Character(std::string_view text, std::size_t pos);

// Writes the UTF-8 bytes of `code` (at most U+10FFFF, no surrogate) to
// `out`; returns how many (1 to 4).
int encodeUtf8(char32_t code, unsigned char out[4]);
// Appends them to `out`.
void appendUtf8(std::string& out, char32_t code);

// Whether `text` is UTF-8 throughout.
bool isUtf8Text(std::string_view text);
// Whether `text` is UTF-8 throughout and holds at least one byte beyond
// ASCII: the mark of a name typed in a UTF-8 editor.
bool isNonAsciiUtf8(std::string_view text);

// The character's number as Unicode writes it: "U+3042", "U+20BB7".
std::string characterCode(char32_t code);

}  // namespace rostrix
