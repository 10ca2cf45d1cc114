// Reading a save file: readSQDfile brings its bytes into a buffer, and
// parseSQDfile builds a working image from them. Nothing in the file is
// verified: any file that can be opened and read becomes an image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "sqd/image.h"

namespace rostrix {

// What a read found out besides the bytes, for a caller that asks: why it
// failed, and how long the whole file is.
struct ReadReport {
    int error = 0;           // the system's error number of a failed open or read; 0 after a read
    std::uint64_t size = 0;  // bytes in the whole file (up to kSizeCountLimit)
    bool larger = false;     // the file goes on past kSizeCountLimit bytes
};

// How far a file that cannot be measured otherwise (a pipe, a device) is
// read to learn its size: enough for any file that could pass for a save.
inline constexpr std::uint64_t kSizeCountLimit = std::uint64_t{1} << 30;

// Reads up to kLoadBufferSize bytes of the file at `path` into `buffer`,
// zero-filling the rest. 0 on success; -1 after "fail to open %s : %s\n" or
// "fail to read %s : %s\n" (a path of 1024 bytes or more is refused as too
// long, never opened). With a `report`, the error of a failure is kept there
// and, after a read, the file's whole size.
int readSQDfile(const char* path, unsigned char* buffer, ReadReport* report = nullptr);
// The same for a stream already open (standard input), named `path` in its
// messages; the stream stays open.
int readSQDstream(std::FILE* file, const char* path, unsigned char* buffer, ReadReport* report = nullptr);

// A new image (to be freed with freeSQDimage) built from the save-file bytes
// in `buffer`, recording `path`; nullptr after "not enough memory in
// parseSQDfile\n".
SqdImage* parseSQDfile(const char* path, const unsigned char* buffer);

// Fills an existing image from `buffer`, as parseSQDfile does.
void parseSQDimage(SqdImage* image, const char* path, const unsigned char* buffer);

// Fills what a listing shows of an existing image: its path, its player name,
// its team records and, of each unit record, its index and the bytes up to
// the end of its name. The rest of the unit records keeps what it held, so
// one image can serve every file of a listing without copying unit data that
// no listing prints.
void parseSQDteams(SqdImage* image, const char* path, const unsigned char* buffer);

// Frees an image made by parseSQDfile or allocateSQDimage.
void freeSQDimage(SqdImage* image);

// An image owned by one scope, freed with freeSQDimage when it ends.
struct SqdImageRelease {
    void operator()(SqdImage* image) const { freeSQDimage(image); }
};
using OwnedSqdImage = std::unique_ptr<SqdImage, SqdImageRelease>;

// A new all-zero image, or nullptr when memory runs out.
SqdImage* allocateSQDimage();

}  // namespace rostrix
