// Any bytes through the text conversions: as Shift_JIS to UTF-8, as UTF-8 to
// Shift_JIS, and as a script read by its byte order mark. What comes out is
// UTF-8 where it should be, and what is written as Shift_JIS reads back as the
// same text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/script_text.h"
#include "text/shift_jis_text.h"
#include "text/utf8.h"

namespace {

using namespace rostrix;

std::string toShiftJis(std::string_view utf8) {
    std::string out;
    if (utf8ToShiftJis(utf8, out).has_value()) fuzz::fail("text read from Shift_JIS cannot be written back");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as a name in a save file.
    const std::string listed = shiftJisToUtf8(bytes);
    if (!isUtf8Text(listed)) fuzz::fail("a listed name is no UTF-8");
    if (isShiftJisText(bytes)) {
        // Written back it may take other codes for the same characters (the
        // first of several codes, the IBM rows for the NEC-selected ones),
        // but from then on it stays as it is.
        const std::string written = toShiftJis(listed);
        if (shiftJisToUtf8(written) != listed) fuzz::fail("a name reads back as other text");
        if (toShiftJis(shiftJisToUtf8(written)) != written) fuzz::fail("a written name changes when written again");
    } else if (listed.find("\\x") == std::string::npos) {
        fuzz::fail("a byte that is no Shift_JIS is not shown as \\xHH");
    }

    // The bytes as a name in a UTF-8 script.
    std::string written;
    const std::optional<ShiftJisGap> gap = utf8ToShiftJis(bytes, written);
    if (gap.has_value()) {
        if (gap->offset + gap->length > size || gap->length == 0) fuzz::fail("the unwritable character lies outside the name");
        std::string before;
        if (utf8ToShiftJis(bytes.substr(0, gap->offset), before).has_value() || before != written) {
            fuzz::fail("the text before the unwritable character was not written as it stands");
        }
        if (gap->isUtf8 != isUtf8Text(bytes.substr(gap->offset, gap->length))) fuzz::fail("the fault is misnamed");
    } else {
        if (!isUtf8Text(bytes)) fuzz::fail("bytes that are no UTF-8 were written");
        if (!isShiftJisText(written)) fuzz::fail("a written name is no Shift_JIS");
        if (toShiftJis(shiftJisToUtf8(written)) != written) fuzz::fail("a written name changes when written again");
    }

    // The bytes as a script.
    ScriptEncoding encoding = ScriptEncoding::Bytes;
    const std::string text = decodeScriptText(bytes, &encoding);
    switch (encoding) {
    case ScriptEncoding::Bytes:
        if (text != bytes) fuzz::fail("a script without a byte order mark was changed");
        break;
    case ScriptEncoding::Utf8:
        if (text != bytes.substr(3)) fuzz::fail("a UTF-8 script lost more than its byte order mark");
        break;
    case ScriptEncoding::Utf16LittleEndian:
    case ScriptEncoding::Utf16BigEndian:
        if (!isUtf8Text(text)) fuzz::fail("a UTF-16 script reads as no UTF-8");
        break;
    }
    return 0;
}
