// The Unicode character of every two-byte Shift_JIS code, as browsers decode
// "Shift_JIS" (made by scripts/make-shift-jis-table.js). A code's place in
// the table, its pointer, counts the pairs of a lead byte (0x81 to 0x9F, then
// 0xE0 to 0xFC) and a trail byte (0x40 to 0x7E, then 0x80 to 0xFC) before it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rostrix {

inline constexpr std::size_t kShiftJisTrailCount = 188;
inline constexpr std::size_t kShiftJisPointerCount = 60 * kShiftJisTrailCount;

// The character of each pointer; 0 where the code stands for none.
extern const std::uint16_t shiftJisTable[kShiftJisPointerCount];

}  // namespace rostrix
