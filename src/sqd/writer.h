// Writing a save file: an output image is laid out over the last save file
// read, in the load buffer, as a complete 253082-byte file and written with
// one request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "sqd/image.h"

namespace rostrix {

// Marks `count` vacant unit records from `first` on: bytes 4-32 (the name) and
// 36-47 of each record's data become 0xCD.
void blankVekSlots(VekRecord* first, int count);

// Lays `image` out over `lastFileRead` and writes the whole file to `out`,
// then flushes it. `lastFileRead` is the load buffer (ploadBuffer), holding
// the last save file read into it, or zeros when none was: the bytes of the
// new file that rostrix does not interpret (the regions between the unit
// table and the player name, between the player name and the team table, and
// after the team table) are that file's bytes. Every unit's sourceIndex
// becomes its index in the image. 0 on success; -1 after "fail to fwrite in
// saveSQDBLOCK : %s\n".
int saveSQDBLOCK(SqdImage* image, unsigned char* lastFileRead, std::FILE* out);

// The same, with the date stamp taken from `now` instead of the clock.
int saveSQDBLOCKat(SqdImage* image, unsigned char* lastFileRead, std::FILE* out, std::time_t now);

// The checksum of a save file: the 32-bit sum, modulo 2^32, of its bytes
// before the checksum field, each an unsigned byte (of as many of them as
// `size` holds).
std::uint32_t saveChecksum(const unsigned char* file, std::size_t size);

// Lays the file out over the bytes in `buffer` without writing it; returns
// the checksum.
std::uint32_t layOutSaveFile(SqdImage* image, unsigned char* buffer, std::time_t now);

}  // namespace rostrix
