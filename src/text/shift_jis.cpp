/*
 * Counts the leading bytes of a Shift_JIS field that fit a limit, stopping before any two-byte
 * character that the limit or the text would split.
 */
#include "text/shift_jis.h"

namespace rostrix {

std::size_t wholeCharacterLength(const char* text, std::size_t length, std::size_t limit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t used = 0;
    while (used < length) {
        const std::size_t width = isLeadByte(bytes[used]) ? 2 : 1;
        if (used + width > limit || used + width > length) break;
        used += width;
    }
    return used;
}

}  // namespace rostrix
