#include "text/shift_jis_text.h"

#include "text/escape.h"
#include "text/shift_jis_code.h"
#include "text/utf8.h"

namespace rostrix {

std::string shiftJisToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::size_t pos = 0; pos < bytes.size();) {
        const ShiftJisCharacter c = decodeShiftJisCharacter(bytes, pos);
        if (c.valid) {
            appendUtf8(out, c.code);
        } else {
            for (std::size_t i = 0; i < c.length; ++i) appendByteEscape(out, static_cast<unsigned char>(bytes[pos + i]));
        }
        pos += c.length;
    }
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
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
        pos += c.length;
    }
    return std::nullopt;
}

}  // namespace rostrix
