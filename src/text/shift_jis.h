// Shift_JIS text as the save files hold it: single bytes, and two-byte
// characters that begin with a lead byte. Names are cut only between
// characters, so that a stored name never ends with half of one.
#pragma once

#include <cstddef>

namespace rostrix {

// A byte that begins a two-byte Shift_JIS character.
inline bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// A byte that can end a two-byte character; 0x5C, the backslash of ASCII, is
// one of them (the second byte of ソ, say).
inline bool isTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The length of the longest run of whole characters at the start of the
// first `length` bytes of `text` that fits in `limit` bytes. A lead byte
// whose second byte lies past `length` is no whole character.
std::size_t wholeCharacterLength(const char* text, std::size_t length, std::size_t limit);

}  // namespace rostrix
