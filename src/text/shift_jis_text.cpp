/*
 * Converts names between Shift_JIS and UTF-8 one character at a time, through
 * decodeShiftJisCharacter and encodeShiftJisCharacter. Toward UTF-8, bytes that make no character
 * become \xHH, and a flag tells whether the text converts back to the same bytes. Toward
 * Shift_JIS, conversion stops at the first gap and reports it.
 */
#include "text/shift_jis_text.h"

#include "text/escape.h"
#include "text/shift_jis_code.h"
#include "text/utf8.h"

namespace rostrix {

std::size_t writeShiftJisAsUtf8(std::string_view bytes, char* out, bool* keepsBytes) {
    char* const start = out;
    bool keeps = true;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto first = static_cast<unsigned char>(bytes[pos]);
        if (first < 0x80) {
            // ASCII, as most names of most saves are.
            *out++ = static_cast<char>(first);
            ++pos;
            continue;
        }
        const ShiftJisCharacter c = decodeShiftJisCharacter(bytes, pos);
        if (c.valid) {
            unsigned char utf8[4];
            const int n = encodeUtf8(c.code, utf8);
            for (int i = 0; i < n; ++i) *out++ = static_cast<char>(utf8[i]);
            // Asked only by --json, whose marks cost a look at every code once.
            if (c.length == 2 && keepsBytes != nullptr && keeps) {
                keeps = isWrittenAsRead(first, static_cast<unsigned char>(bytes[pos + 1]));
            }
        } else {
            // utf8ToShiftJis would read a \xHH as four ASCII characters, not as the byte.
            keeps = false;
            for (std::size_t i = 0; i < c.length; ++i) out = writeByteEscape(out, static_cast<unsigned char>(bytes[pos + i]));
        }
        pos += c.length;
    }
    if (keepsBytes != nullptr) *keepsBytes = keeps;
    return static_cast<std::size_t>(out - start);
}

std::string shiftJisToUtf8(std::string_view bytes) {
    // Sized as if every byte were escaped, the most text one byte makes, then cut to what was
    // written.
    std::string out(bytes.size() * kUtf8PerShiftJisByte, '\0');
    out.resize(writeShiftJisAsUtf8(bytes, out.data()));
    return out;
}

bool isShiftJisText(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const ShiftJisCharacter c = decodeShiftJisCharacter(bytes, pos);
        if (!c.valid) return false;
        pos += c.length;
    }
    return true;
}

std::optional<ShiftJisGap> utf8ToShiftJis(std::string_view text, std::string& out) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Character c = decodeUtf8Character(text, pos);
        if (c.length == 0) return ShiftJisGap{pos, 1, 0, false};
        unsigned char bytes[2];
        const int n = encodeShiftJisCharacter(c.code, bytes);
        if (n == 0) return ShiftJisGap{pos, c.length, c.code, true};
        // On a gap, `out` keeps what came before it.
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
        pos += c.length;
    }
    return std::nullopt;
}

}  // namespace rostrix
