#include "text/shift_jis_code.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "text/shift_jis.h"
#include "text/shift_jis_table.h"

namespace rostrix {

namespace {

// Pointers of the NEC-selected IBM extensions, and the empty row after them.
constexpr std::size_t kUnwrittenFirst = 8272;
constexpr std::size_t kUnwrittenLast = 8835;

// Characters written as the code of a like character: the forms that JIS
// mappings (and input methods that follow them, as macOS's does for the wave
// dash) give to codes that browsers and Windows decode otherwise. Browsers
// write the minus sign so too.
struct Alternate {
    char32_t typed;
    char32_t written;
};
constexpr Alternate kAlternates[] = {
    {0x00A2, 0xFFE0},  // cent sign: 0x8191
    {0x00A3, 0xFFE1},  // pound sign: 0x8192
    {0x00AC, 0xFFE2},  // not sign: 0x81CA
    {0x2014, 0x2015},  // em dash: 0x815C
    {0x2016, 0x2225},  // double vertical line: 0x8161
    {0x2212, 0xFF0D},  // minus sign: 0x817C
    {0x301C, 0xFF5E},  // wave dash: 0x8160
};

// The pointers that encoding writes, sorted by the character each decodes
// to: one per character, the first in the table. Made once, without the heap.
struct EncodingOrder {
    std::array<std::uint16_t, kShiftJisPointerCount> pointers;
    std::size_t count;
};

const EncodingOrder& encodingOrder() {
    static EncodingOrder o;
    static const bool made = [] {
        for (std::size_t p = 0; p < kShiftJisPointerCount; ++p) {
            if (shiftJisTable[p] != 0 && (p < kUnwrittenFirst || p > kUnwrittenLast)) {
                o.pointers[o.count++] = static_cast<std::uint16_t>(p);
            }
        }
        const auto first = o.pointers.begin();
        const auto last = first + static_cast<std::ptrdiff_t>(o.count);
        std::sort(first, last, [](std::uint16_t a, std::uint16_t b) {
            return shiftJisTable[a] != shiftJisTable[b] ? shiftJisTable[a] < shiftJisTable[b] : a < b;
        });
        const auto sameCharacter = [](std::uint16_t a, std::uint16_t b) { return shiftJisTable[a] == shiftJisTable[b]; };
        o.count = static_cast<std::size_t>(std::unique(first, last, sameCharacter) - first);
        return true;
    }();
    static_cast<void>(made);
    return o;
}

std::size_t pointerOf(unsigned char lead, unsigned char trail) {
    const std::size_t row = lead < 0xA0 ? lead - 0x81u : lead - 0xC1u;
    return row * kShiftJisTrailCount + (trail < 0x7F ? trail - 0x40u : trail - 0x41u);
}

}  // namespace

bool isWrittenAsRead(unsigned char lead, unsigned char trail) {
    // The codes that encoding writes as they are read, marked once.
    static const std::bitset<kShiftJisPointerCount> written = [] {
        std::bitset<kShiftJisPointerCount> marks;
        for (std::size_t p = 0; p < kShiftJisPointerCount; ++p) {
            unsigned char bytes[2];
            if (shiftJisTable[p] != 0 && encodeShiftJisCharacter(shiftJisTable[p], bytes) == 2 &&
                pointerOf(bytes[0], bytes[1]) == p) {
                marks.set(p);
            }
        }
        return marks;
    }();
    return written.test(pointerOf(lead, trail));
}

ShiftJisCharacter decodeShiftJisCharacter(std::string_view bytes, std::size_t pos) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    if (byte <= 0x80) return {byte, 1, true};
    if (byte >= 0xA1 && byte <= 0xDF) return {0xFF61u + (byte - 0xA1u), 1, true};
    if (!isLeadByte(byte)) return {0, 1, false};
    if (pos + 1 == bytes.size()) return {0, 1, false};
    const auto trail = static_cast<unsigned char>(bytes[pos + 1]);
    if (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) {
        const std::size_t pointer = pointerOf(byte, trail);
        if (shiftJisTable[pointer] != 0) return {shiftJisTable[pointer], 2, true};
    }
    return {0, trail < 0x80 ? 1u : 2u, false};
}

int encodeShiftJisCharacter(char32_t code, unsigned char out[2]) {
    if (code <= 0x80) {
        out[0] = static_cast<unsigned char>(code);
        return 1;
    }
    if (code == 0xA5 || code == 0x203E) {
        out[0] = code == 0xA5 ? 0x5C : 0x7E;
        return 1;
    }
    if (code >= 0xFF61 && code <= 0xFF9F) {
        out[0] = static_cast<unsigned char>(code - 0xFF61 + 0xA1);
        return 1;
    }
    for (const Alternate& a : kAlternates) {
        if (code == a.typed) code = a.written;
    }
    if (code > 0xFFFF) return 0;
    const EncodingOrder& order = encodingOrder();
    const auto last = order.pointers.begin() + static_cast<std::ptrdiff_t>(order.count);
    const auto found = std::lower_bound(order.pointers.begin(), last, code,
                                        [](std::uint16_t p, char32_t c) { return shiftJisTable[p] < c; });
    if (found == last || shiftJisTable[*found] != code) return 0;
    const std::size_t lead = *found / kShiftJisTrailCount;
    const std::size_t trail = *found % kShiftJisTrailCount;
    out[0] = static_cast<unsigned char>(lead < 0x1F ? 0x81 + lead : 0xC1 + lead);
    out[1] = static_cast<unsigned char>(trail < 0x3F ? 0x40 + trail : 0x41 + trail);
    return 2;
}

}  // namespace rostrix
