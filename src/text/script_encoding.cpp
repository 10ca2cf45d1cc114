/*
 * Gathers, field by field, whether every non-ASCII byte of a script is well-formed UTF-8 and
 * whether any character takes three bytes or more.
 */
#include "text/script_encoding.h"

#include "text/shift_jis_text.h"
#include "text/utf8.h"

namespace rostrix {

void ScriptEncodingEvidence::field(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Utf8Character c = decodeUtf8Character(text, pos);
        // One malformed character settles it: no later field can clear notUtf8_.
        if (c.length == 0) {
            notUtf8_ = true;
            return;
        }
        if (c.length >= 3) wideCharacter_ = true;
        pos += c.length;
    }
}

bool looksLikeShiftJis(std::string_view text) { return !isUtf8Text(text) && isShiftJisText(text); }

}  // namespace rostrix
