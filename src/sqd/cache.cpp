#include "sqd/cache.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "sqd/load_buffer.h"
#include "sqd/reader.h"
#include "support/messages.h"
#include "text/name_text.h"

namespace rostrix {

RecordArray* VekArray = nullptr;
RecordArray* TeamArray = nullptr;
RecordArray* SqdArray = nullptr;

namespace {

// The images the cache owns, apart from the registries (which own nothing),
// so that they can be released at the end of the run even when SqdArray
// could not take one of them.
RecordArray* ownedImages = nullptr;

void freeOwnedImage(void* element) {
    SqdImage* image;
    std::memcpy(&image, element, sizeof image);
    freeSQDimage(image);
}

void keepImage(SqdImage* image) {
    if (ownedImages == nullptr) ownedImages = createRecordArray(sizeof(SqdImage*), freeOwnedImage);
    if (ownedImages != nullptr) appendRecord(ownedImages, &image);
}

// Whether `vek` is among the VekArray entries from index `first` on.
bool isRegisteredFrom(int first, const VekRecord* vek) {
    for (int i = first; i < recordCount(VekArray); ++i) {
        if (compareVekPointer(getRecord(VekArray, i), &vek) == 0) return true;
    }
    return false;
}

void registerTeams(SqdImage* image) {
    // The units of earlier files lie in their own images, so only the entries
    // this file adds can already hold one of its units: searching the whole
    // registry would make loading many files quadratic.
    const int firstOfFile = recordCount(VekArray);
    for (int j = 0; j < kTeamCount; ++j) {
        TeamRecord* team = &image->team[j];
        if (!isPresentTeam(*team)) continue;
        if (verbose) {
            sayProgress(Note("team-read")
                            .number("team", j)
                            .name("name", team->name, kTeamNameSize)
                            .name("player", team->player, kTeamPlayerSize),
                        "Read team %d : %s(%s)\n", j + 1, listedName(team->name, kTeamNameSize).c_str(),
                        listedName(team->player, kTeamPlayerSize).c_str());
        }
        // A registry that cannot grow only misses this entry; the load stands.
        appendRecord(TeamArray, &team);
        for (int k = 0; k < kSlotCount; ++k) {
            VekRecord* vek = team->vek[k];
            if (vek != nullptr && !isRegisteredFrom(firstOfFile, vek)) appendRecord(VekArray, &vek);
        }
    }
}

}  // namespace

bool createRegistries(const char** failed) {
    VekArray = createRecordArray(sizeof(void*), nullptr);
    if (VekArray == nullptr) {
        *failed = "VekArray";
        return false;
    }
    TeamArray = createRecordArray(sizeof(void*), nullptr);
    if (TeamArray == nullptr) {
        *failed = "TeamArray";
        return false;
    }
    SqdArray = createRecordArray(sizeof(void*), nullptr);
    if (SqdArray == nullptr) {
        *failed = "SqdArray";
        return false;
    }
    return true;
}

void destroyRegistries() {
    destroyRecordArray(SqdArray);
    destroyRecordArray(TeamArray);
    destroyRecordArray(VekArray);
    SqdArray = TeamArray = VekArray = nullptr;
}

void releaseLoadedFiles() {
    if (ownedImages == nullptr) return;
    destroyRecordArray(ownedImages);
    ownedImages = nullptr;
}

namespace {

// The load buffer as it stood before a file was read into it. A new save is
// laid out over the last whole save loaded, and takes from it the bytes that
// rostrix does not interpret: a file that is not loaded must leave them as
// they were.
unsigned char bufferBeforeRead[kSaveFileSize];

}  // namespace

SqdImage* loadSQDfile(const char* path, LoadFailure* failure) {
    if (failure != nullptr) *failure = LoadFailure{};
    std::memcpy(bufferBeforeRead, ploadBuffer, kSaveFileSize);
    ReadReport report;
    const bool read = readSQDfile(path, ploadBuffer, &report) == 0;
    const bool whole = read && report.size >= kSaveFileSize;
    if (!whole) {
        std::memcpy(ploadBuffer, bufferBeforeRead, kSaveFileSize);
        if (read && failure != nullptr) {
            failure->cutShort = true;
            failure->size = report.size;
        }
        if (verbose) {
            const std::string shown = platform::shownPath(path);
            sayProgress(Note("source-failed").string("path", shown), "Fail to load %s\n", shown.c_str());
        }
        return nullptr;
    }
    SqdImage* image = parseSQDfile(path, ploadBuffer);
    if (image == nullptr) {
        // parseSQDfile has said so. A source left out for want of memory
        // would make a save that silently lacks its teams: like any task
        // that runs out of memory, this one ends here and writes nothing.
        std::exit(1);
    }
    keepImage(image);
    if (verbose) {
        const std::string shown = platform::shownPath(path);
        sayProgress(Note("file").string("path", shown), "File:[%s]\n", shown.c_str());
    }
    appendRecord(SqdArray, &image);
    registerTeams(image);
    return image;
}

SqdImage* getSQDfile(const char* path, LoadFailure* failure) {
    const int index = findRecord(SqdArray, &path, compareSQDpath);
    if (index >= 0) {
        SqdImage* image;
        std::memcpy(&image, getRecord(SqdArray, index), sizeof image);
        return image;
    }
    return loadSQDfile(path, failure);
}

VekRecord* getVek(const char* path, int index, LoadFailure* failure) {
    SqdImage* image = getSQDfile(path, failure);
    if (image == nullptr) return nullptr;
    return &image->vek[index];
}

int compareSQDpath(const void* element, const void* key) {
    const SqdImage* image;
    const char* path;
    std::memcpy(&image, element, sizeof image);
    std::memcpy(&path, key, sizeof path);
    return std::strcmp(image->path, path);
}

int compareVekPointer(const void* element, const void* key) {
    const VekRecord* a;
    const VekRecord* b;
    std::memcpy(&a, element, sizeof a);
    std::memcpy(&b, key, sizeof b);
    return a == b ? 0 : -1;
}

}  // namespace rostrix
