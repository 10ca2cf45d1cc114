#include "sqd/reader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "support/le_bytes.h"
#include "support/messages.h"

namespace rostrix {

namespace {

int failedOpen(const char* path, int error, ReadReport* report) {
    const std::string shown = platform::shownPath(path);
    say(Note("open-failed").string("path", shown).error(error), "fail to open %s : %s\n", shown.c_str(),
        std::strerror(error));
    if (report != nullptr) report->error = error;
    return -1;
}

// The size of a file whose first `got` bytes, read from offset `start` on,
// filled the buffer: where the file can seek, its end less `start` (a stream
// handed over part way through counts from where it stood); otherwise (a
// pipe, a device that reads forever) what is left is read and counted, up to
// kSizeCountLimit. -1 after a failed read, with errno set.
int measureRest(std::FILE* file, long start, std::size_t got, ReadReport* report) {
    report->size = got;
    if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        if (end >= start && static_cast<std::uint64_t>(end - start) >= got) {
            report->size = static_cast<std::uint64_t>(end - start);
            return 0;
        }
    }
    std::clearerr(file);
    unsigned char chunk[65536];
    std::size_t more;
    while ((more = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        report->size += more;
        if (report->size > kSizeCountLimit) {
            report->size = kSizeCountLimit;
            report->larger = true;
            return 0;
        }
    }
    return std::ferror(file) ? -1 : 0;
}

}  // namespace

int readSQDfile(const char* path, unsigned char* buffer, ReadReport* report) {
    // A path that does not fit the 1024-byte path fields would be cut short
    // there and could then name another file; refuse it before opening.
    if (std::strlen(path) >= kPathFieldSize) return failedOpen(path, ENAMETOOLONG, report);
    std::FILE* file = platform::openFile(path, "rb");
    if (file == nullptr) return failedOpen(path, errno, report);
    // One request reads the whole file; stdio's own buffer would only be an
    // extra copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const int status = readSQDstream(file, path, buffer, report);
    std::fclose(file);
    return status;
}

int readSQDstream(std::FILE* file, const char* path, unsigned char* buffer, ReadReport* report) {
    // Where the stream stands (-1 where it cannot tell: a pipe).
    const long start = report != nullptr ? std::ftell(file) : -1;
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, kLoadBufferSize, file);
    // A full buffer may not be the whole file: only a caller that asks for
    // the size pays for reading on.
    const bool failed = std::ferror(file) ||
                        (report != nullptr && got == kLoadBufferSize && measureRest(file, start, got, report) != 0);
    if (failed) {
        const int error = errno != 0 ? errno : EIO;
        const std::string shown = platform::shownPath(path);
        say(Note("read-failed").string("path", shown).error(error), "fail to read %s : %s\n", shown.c_str(),
            std::strerror(error));
        if (report != nullptr) report->error = error;
        return -1;
    }
    if (report != nullptr && got < kLoadBufferSize) report->size = got;
    // Whatever the file did not fill reads as zero.
    std::memset(buffer + got, 0, kLoadBufferSize - got);
    return 0;
}

SqdImage* allocateSQDimage() { return static_cast<SqdImage*>(std::calloc(1, sizeof(SqdImage))); }

void freeSQDimage(SqdImage* image) { std::free(image); }

SqdImage* parseSQDfile(const char* path, const unsigned char* buffer) {
    auto* image = static_cast<SqdImage*>(std::malloc(sizeof(SqdImage)));
    if (image == nullptr) {
        say(Note("out-of-memory").string("place", "parseSQDfile"), "not enough memory in parseSQDfile\n");
        return nullptr;
    }
    parseSQDimage(image, path, buffer);
    return image;
}

namespace {

// The player name and the 16 team records, whose slots point into the
// image's own unit records.
void parseTeams(SqdImage* image, const unsigned char* buffer) {
    std::memcpy(image->playerName, buffer + kPlayerNameOffset, kPlayerNameSize);
    for (int j = 0; j < kTeamCount; ++j) {
        const unsigned char* record = buffer + kTeamTableOffset + kTeamRecordSize * static_cast<std::size_t>(j);
        TeamRecord& team = image->team[j];
        team.present = readLe16(record + kTeamStatusOffset);
        std::memcpy(team.block, record + kTeamBlockOffset, kTeamBlockSize);
        std::memcpy(team.name, record + kTeamNameOffset, kTeamNameSize);
        std::memcpy(team.player, record + kTeamPlayerOffset, kTeamPlayerSize);
        for (int k = 0; k < kSlotCount; ++k) {
            const unsigned char unit = record[kSlotIndexOffset + kSlotStride * static_cast<std::size_t>(k)];
            team.placed[k] = 0;
            // 255 marks an empty slot; 32 to 254 name no unit of this file,
            // and the image must never point outside its own records.
            if (unit >= kVekCount) {
                clearSlot(team, k);
            } else {
                team.vek[k] = &image->vek[unit];
                team.position[k] = record[kSlotPositionOffset + kSlotStride * static_cast<std::size_t>(k)];
            }
        }
    }
}

const unsigned char* vekRecordBytes(const unsigned char* buffer, int i) {
    return buffer + kVekTableOffset + kVekRecordSize * static_cast<std::size_t>(i);
}

}  // namespace

void parseSQDimage(SqdImage* image, const char* path, const unsigned char* buffer) {
    copyField(image->path, path, kPathFieldSize);
    for (int i = 0; i < kVekCount; ++i) {
        VekRecord& vek = image->vek[i];
        std::memcpy(vek.data, vekRecordBytes(buffer, i), kVekRecordSize);
        std::memcpy(vek.sourcePath, image->path, kPathFieldSize);
        vek.sourceIndex = i;
    }
    parseTeams(image, buffer);
}

void parseSQDteams(SqdImage* image, const char* path, const unsigned char* buffer) {
    copyField(image->path, path, kPathFieldSize);
    for (int i = 0; i < kVekCount; ++i) {
        VekRecord& vek = image->vek[i];
        std::memcpy(vek.data, vekRecordBytes(buffer, i), kVekNameOffset + kVekNameSize);
        vek.sourceIndex = i;
    }
    parseTeams(image, buffer);
}

}  // namespace rostrix
