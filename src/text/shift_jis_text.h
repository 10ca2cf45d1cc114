// Names between Shift_JIS, which save files hold, and UTF-8, which today's
// editors and terminals write.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/escape.h"

namespace rostrix {

// `bytes` as UTF-8 text. Each byte that is no part of a Shift_JIS character
// is written \xHH (two upper-case hexadecimal digits), so nothing is lost.
std::string shiftJisToUtf8(std::string_view bytes);

// The most bytes of UTF-8 text that one byte of Shift_JIS makes (\xHH).
inline constexpr std::size_t kUtf8PerShiftJisByte = kByteEscapeSize;

// Writes the same text to `out`, which has room for kUtf8PerShiftJisByte
// bytes for each byte of `bytes`; returns how many it wrote. *keepsBytes,
// when given, tells whether the text converts back (utf8ToShiftJis) to
// exactly `bytes`: no byte was written \xHH, and no character is one that
// Shift_JIS writes with other bytes.
std::size_t writeShiftJisAsUtf8(std::string_view bytes, char* out, bool* keepsBytes = nullptr);

// Whether every byte of `bytes` is part of a Shift_JIS character.
bool isShiftJisText(std::string_view bytes);

// Where a UTF-8 text cannot become Shift_JIS.
struct ShiftJisGap {
    std::size_t offset;  // where in the text the character begins
    std::size_t length;  // its bytes there
    char32_t code;       // the character Shift_JIS cannot write, when `isUtf8`
    bool isUtf8;         // false: those bytes are no UTF-8 (length 1)
};

// Converts UTF-8 `text` to Shift_JIS, appending it to `out`. Nothing when the
// whole text converted; otherwise the first character that Shift_JIS cannot
// write, or the first byte that is no UTF-8, and `out` holds the text before
// it.
std::optional<ShiftJisGap> utf8ToShiftJis(std::string_view text, std::string& out);

}  // namespace rostrix
