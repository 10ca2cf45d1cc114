#include "text/name_text.h"

#include <optional>
#include <string_view>

#include "text/escape.h"
#include "text/shift_jis_code.h"
#include "text/shift_jis_text.h"
#include "text/utf8.h"

namespace rostrix {

int utf8Text = 0;

namespace {

// A field's text: up to its first NUL, or all `width` bytes.
std::string_view fieldOf(const char* field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n] != '\0') ++n;
    return {field, n};
}

}  // namespace

std::string listedName(const char* field, std::size_t width) {
    const std::string_view name = fieldOf(field, width);
    return utf8Text ? shiftJisToUtf8(name) : std::string(name);
}

std::string checkedPlayerName(const char* field, std::size_t width) {
    const std::string_view name = fieldOf(field, width);
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        const ShiftJisCharacter c = decodeShiftJisCharacter(name, pos);
        if (c.valid && c.code >= 0x20 && (c.code < 0x7F || c.code > 0x9F) && c.code != '\\') {
            appendUtf8(out, c.code);
        } else {
            for (std::size_t i = 0; i < c.length; ++i) appendByteEscape(out, static_cast<unsigned char>(name[pos + i]));
        }
        pos += c.length;
    }
    return out;
}

std::string scriptName(std::string& text, bool utf8Script, const char* what) {
    if (!utf8Script) {
        if (isNonAsciiUtf8(text) && !isShiftJisText(text)) {
            return std::string("the ") + what +
                   " is UTF-8 text, not Shift_JIS: save the script as Shift_JIS (ANSI), or run rostrix with -u";
        }
        return {};
    }
    std::string converted;
    const std::optional<ShiftJisGap> gap = utf8ToShiftJis(text, converted);
    if (!gap) {
        text = std::move(converted);
        return {};
    }
    if (!gap->isUtf8) {
        std::string reason = std::string("the ") + what + " holds the byte ";
        appendByteEscape(reason, static_cast<unsigned char>(text[gap->offset]));
        return reason + ", which is not UTF-8";
    }
    return std::string("the ") + what + " holds " + text.substr(gap->offset, gap->length) + " (" +
           characterCode(gap->code) + "), which Shift_JIS cannot write";
}

}  // namespace rostrix
