// Shift_JIS text as the save files hold it: single bytes, and two-byte
// characters that begin with a lead byte. Names are cut only between
// characters, so that a stored name never ends with half of one.
#pragma once

#include <cstddef>

namespace rostrix {

// A byte that begins a two-byte Shift_JIS character.
inline bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The length of the longest run of whole characters at the start of the
// first `length` bytes of `text` that fits in `limit` bytes. A lead byte
// whose second byte lies past `length` is no whole character.
std::size_t wholeCharacterLength(const char* text, std::size_t length, std::size_t limit);

}  // namespace rostrix
