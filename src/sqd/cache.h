// The loaded-file cache: each source save file named during a run is read and
// parsed once, kept until the end of the run and served from memory after
// that. Loading also registers the file's present teams and distinct units.
#pragma once

#include <cstdint>

#include "sqd/image.h"
#include "support/record_array.h"

namespace rostrix {

// The registries, arrays of pointers created by main. They point into the
// cached images and own nothing.
extern RecordArray* VekArray;   // distinct units that present teams use
extern RecordArray* TeamArray;  // present teams of every loaded file
extern RecordArray* SqdArray;   // the cached images, in load order

// Creates the three registries; false (with the first that failed named in
// *failed) when memory runs out.
bool createRegistries(const char** failed);
// Destroys SqdArray, TeamArray and VekArray, in that order.
void destroyRegistries();
// Frees every image the cache has loaded. Only the end of a run calls this:
// every pointer handed out before becomes invalid.
void releaseLoadedFiles();

// Why a file was not loaded, for a caller that names it: it could not be
// read (the reader has said why), or it is cut short.
struct LoadFailure {
    bool cutShort = false;   // read, but shorter than a save file
    std::uint64_t size = 0;  // its size, when cut short
};

// Reads, parses and registers the file at `path` (reported under -V); the new
// image, or nullptr when it cannot be read or is shorter than a save file
// (what a copy taken while the game was still writing holds: the bytes it
// lacks would read as zeros and make up teams and units), with *failure
// saying which; the load buffer then holds what it held before. When memory
// runs out for its image, the process ends with status 1 after
// parseSQDfile's message.
SqdImage* loadSQDfile(const char* path, LoadFailure* failure = nullptr);
// The cached image for `path` (compared byte for byte), else loadSQDfile's.
SqdImage* getSQDfile(const char* path, LoadFailure* failure = nullptr);
// Unit record `index` (0..31) of the file at `path`, or nullptr when the file
// cannot be loaded.
VekRecord* getVek(const char* path, int index, LoadFailure* failure = nullptr);

// Registry predicates. `element` points to an SqdArray (VekArray) element,
// `key` to a path pointer (a VekRecord pointer). 0 for a match.
int compareSQDpath(const void* element, const void* key);
int compareVekPointer(const void* element, const void* key);

}  // namespace rostrix
