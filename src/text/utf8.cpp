/*
 * Decodes and encodes single UTF-8 characters, and builds the whole-text checks on them.
 * decodeUtf8Character returns length 0 for anything that is not well-formed, and every caller here
 * takes that as the test.
 */
#include "text/utf8.h"

#include <cstdio>

namespace rostrix {

Utf8Character decodeUtf8Character(std::string_view text, std::size_t pos) {
    const auto first = static_cast<unsigned char>(text[pos]);
    if (first < 0x80) return {first, 1};
    std::size_t length;
    char32_t code;
    char32_t least;  // the smallest value of this length: below it is overlong
    // 0xC0 and 0xC1 could only begin overlong two-byte forms, and 0xF5 and above only codes past
    // U+10FFFF, so they fall to the last branch.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1Fu;
        least = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0Fu;
        least = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07u;
        least = 0x10000;
    } else {
        return {0, 0};
    }
    // A character cut off by the end of the text is malformed.
    if (text.size() - pos < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0u) != 0x80) return {0, 0};
        code = (code << 6) | (next & 0x3Fu);
    }
    // For example, E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to
    // 0xD800, a surrogate.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
    return {code, length};
}

int encodeUtf8(char32_t code, unsigned char out[4]) {
    if (code < 0x80) {
        out[0] = static_cast<unsigned char>(code);
        return 1;
    }
    if (code < 0x800) {
        // For example, U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
        out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, char32_t code) {
    unsigned char bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(encodeUtf8(code, bytes)));
}

bool isUtf8Text(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Character c = decodeUtf8Character(text, pos);
        if (c.length == 0) return false;
        pos += c.length;
    }
    return true;
}

bool isNonAsciiUtf8(std::string_view text) {
    bool beyondAscii = false;
    for (const char c : text) beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
    // Pure ASCII gives false, though it is UTF-8.
    return beyondAscii && isUtf8Text(text);
}

std::string characterCode(char32_t code) {
    char text[16];
    // At least four upper-case digits: 0x301C gives U+301C, and 0x1F600 gives U+1F600.
    std::snprintf(text, sizeof text, "U+%04lX", static_cast<unsigned long>(code));
    return text;
}

}  // namespace rostrix
