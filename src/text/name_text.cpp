/*
 * Gives save-file name fields as text, and script name columns as field bytes. fieldText cuts each
 * field at its first NUL. listedName converts the field to UTF-8 under -u or --json, and
 * checkedPlayerName escapes whatever could forge output. scriptName converts or checks a script
 * name, and reports in a NameProblem why it cannot be stored.
 */
#include "text/name_text.h"

#include <optional>
#include <string_view>

#include "text/escape.h"
#include "text/json.h"
#include "text/shift_jis_code.h"
#include "text/shift_jis_text.h"
#include "text/utf8.h"

namespace rostrix {

int utf8Text = 0;

std::string_view fieldText(const char* field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n] != '\0') ++n;
    return {field, n};
}

std::string listedName(const char* field, std::size_t width) {
    const std::string_view name = fieldText(field, width);
    return utf8Text || jsonOutput ? shiftJisToUtf8(name) : std::string(name);
}

std::string checkedPlayerName(const char* field, std::size_t width) {
    const std::string_view name = fieldText(field, width);
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        const ShiftJisCharacter c = decodeShiftJisCharacter(name, pos);
        // A character is kept as UTF-8 only when it is valid, is no control code, lies outside
        // 0x7F to 0x9F (so 0x80, decoded as U+0080, is escaped too) and is no backslash. Escaping
        // 0x5C keeps every backslash of the result the start of a \xHH.
        if (c.valid && c.code >= 0x20 && (c.code < 0x7F || c.code > 0x9F) && c.code != '\\') {
            appendUtf8(out, c.code);
        } else {
            // A bad lead byte with a non-ASCII trail has length 2, and both bytes are escaped;
            // with an ASCII trail only the lead is escaped, and the trail is read on the next
            // pass.
            for (std::size_t i = 0; i < c.length; ++i) appendByteEscape(out, static_cast<unsigned char>(name[pos + i]));
        }
        pos += c.length;
    }
    return out;
}

NameProblem scriptName(std::string& text, bool utf8Script, const char* what) {
    NameProblem problem;
    if (!utf8Script) {
        if (isNonAsciiUtf8(text) && !isShiftJisText(text)) {
            problem.kind = NameProblem::Utf8Text;
            problem.reason = std::string("the ") + what +
                             " is UTF-8 text, not Shift_JIS: save the script as Shift_JIS (ANSI), or run rostrix with -u";
        }
        return problem;
    }
    std::string converted;
    const std::optional<ShiftJisGap> gap = utf8ToShiftJis(text, converted);
    if (!gap) {
        text = std::move(converted);
        return problem;
    }
    if (!gap->isUtf8) {
        problem.kind = NameProblem::NotUtf8;
        problem.byte = static_cast<unsigned char>(text[gap->offset]);
        problem.reason = std::string("the ") + what + " holds the byte ";
        appendByteEscape(problem.reason, problem.byte);
        problem.reason += ", which is not UTF-8";
        return problem;
    }
    problem.kind = NameProblem::Unwritable;
    problem.character = text.substr(gap->offset, gap->length);
    problem.code = gap->code;
    problem.reason = std::string("the ") + what + " holds " + problem.character + " (" + characterCode(gap->code) +
                     "), which Shift_JIS cannot write";
    return problem;
}

}  // namespace rostrix
