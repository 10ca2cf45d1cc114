#include "sqd/writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/le_bytes.h"
#include "support/messages.h"

namespace rostrix {

void blankVekSlots(VekRecord* first, int count) {
    for (int i = 0; i < count; ++i) {
        std::memset(first[i].data + kVekNameOffset, kVacantVekFill, kVekNameSize);
        std::memset(first[i].data + kVekMarkOffset, kVacantVekFill, kVekMarkSize);
    }
}

namespace {

struct Date {
    std::uint16_t yearsSince1900;
    std::uint16_t month;  // 1..12
    std::uint16_t day;    // 1..31
};

Date localDate(std::time_t now) {
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) return Date{70, 1, 1};  // a clock beyond what the calendar can show
    return Date{static_cast<std::uint16_t>(local->tm_year), static_cast<std::uint16_t>(local->tm_mon + 1),
                static_cast<std::uint16_t>(local->tm_mday)};
}

void writeSlotField(unsigned char* field, bool filled, unsigned char value) {
    if (filled) {
        writeLe32(field, value);
    } else {
        writeLe32(field, 0xFFFFFFFFu);
    }
}

}  // namespace

std::uint32_t layOutSaveFile(SqdImage* image, unsigned char* buffer, std::time_t now) {
    const Date date = localDate(now);
    std::memcpy(buffer + kHeaderOffset, kHeaderText, kHeaderSize);
    for (int i = 0; i < kVekCount; ++i) {
        std::memcpy(buffer + kVekTableOffset + kVekRecordSize * static_cast<std::size_t>(i), image->vek[i].data,
                    kVekRecordSize);
        image->vek[i].sourceIndex = i;
    }
    std::memcpy(buffer + kPlayerNameOffset, image->playerName, kPlayerNameSize);
    std::memset(buffer + kTeamTableOffset, 0, kTeamTableSize);
    for (int j = 0; j < kTeamCount; ++j) {
        unsigned char* record = buffer + kTeamTableOffset + kTeamRecordSize * static_cast<std::size_t>(j);
        const TeamRecord& team = image->team[j];
        std::memcpy(record + kTeamBlockOffset, team.block, kTeamBlockSize);
        std::memcpy(record + kTeamNameOffset, team.name, kTeamNameSize);
        std::memcpy(record + kTeamPlayerOffset, team.player, kTeamPlayerSize);
        bool hasUnit = false;
        for (int k = 0; k < kSlotCount; ++k) {
            const VekRecord* vek = team.vek[k];
            const bool filled = vek != nullptr;
            hasUnit = hasUnit || filled;
            // The index written is the unit's place in this image, whatever
            // file it came from: the loop above has just renumbered it.
            const unsigned char index = filled ? static_cast<unsigned char>(vek->sourceIndex & 0xFF) : 0;
            writeSlotField(record + kSlotIndexOffset + kSlotStride * static_cast<std::size_t>(k), filled, index);
            writeSlotField(record + kSlotPositionOffset + kSlotStride * static_cast<std::size_t>(k), filled,
                           team.position[k]);
        }
        if (hasUnit) {
            writeLe32(record + kTeamStatusOffset, kTeamStatusInUse);
            writeLe16(record + kTeamDateOffset, date.yearsSince1900);
            writeLe16(record + kTeamDateOffset + 2, date.month);
            writeLe16(record + kTeamDateOffset + 4, date.day);
        }
    }
    const std::uint32_t sum = saveChecksum(buffer, kChecksumOffset);
    writeLe32(buffer + kChecksumOffset, sum);
    return sum;
}

namespace {

// Every second byte of an eight-byte word, each in a 16-bit lane of its own.
constexpr std::uint64_t kByteLanes = 0x00FF00FF00FF00FFull;
// Words added into the lanes before they are emptied: a lane then holds at
// most 256 bytes of 0xFF, 65,280, short of carrying into the next lane.
constexpr std::size_t kWordsPerEmptying = 256;

std::uint32_t laneTotal(std::uint64_t lanes) {
    return static_cast<std::uint32_t>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) +
                                      (lanes >> 48));
}

}  // namespace

std::uint32_t saveChecksum(const unsigned char* file, std::size_t size) {
    const std::size_t end = size < kChecksumOffset ? size : kChecksumOffset;
    // Every check and listing sums a quarter of a megabyte, so the bytes are
    // added eight at a time: a word's even and odd bytes go to four lanes
    // each. Which byte lands in which lane depends on the machine's byte
    // order; the total does not.
    std::uint32_t sum = 0;
    std::size_t i = 0;
    while (end - i >= sizeof(std::uint64_t)) {
        std::uint64_t even = 0;
        std::uint64_t odd = 0;
        const std::size_t words = std::min((end - i) / sizeof(std::uint64_t), kWordsPerEmptying);
        for (std::size_t k = 0; k < words; ++k, i += sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, file + i, sizeof word);
            even += word & kByteLanes;
            odd += (word >> 8) & kByteLanes;
        }
        sum += laneTotal(even) + laneTotal(odd);
    }
    for (; i < end; ++i) sum += file[i];
    return sum;
}

int saveSQDBLOCKat(SqdImage* image, unsigned char* lastFileRead, std::FILE* out, std::time_t now) {
    sayProgress(Note("saving"), "Save SQD file...\n");
    const std::uint32_t sum = layOutSaveFile(image, lastFileRead, now);
    sayProgress(Note("checksum").number("checksum", sum), "Checksum:%08lx\n", static_cast<unsigned long>(sum));
    errno = 0;
    const std::size_t written = std::fwrite(lastFileRead, 1, kSaveFileSize, out);
    // A write that only reached stdio's buffer is not yet a written file.
    const bool flushed = std::fflush(out) == 0;
    if (written == kSaveFileSize && flushed) return 0;
    const int error = errno != 0 ? errno : EIO;
    say(Note("write-failed").error(error), "fail to fwrite in saveSQDBLOCK : %s\n", std::strerror(error));
    return -1;
}

int saveSQDBLOCK(SqdImage* image, unsigned char* lastFileRead, std::FILE* out) {
    return saveSQDBLOCKat(image, lastFileRead, out, std::time(nullptr));
}

}  // namespace rostrix
