#include "sqd/verdict.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "sqd/image.h"
#include "sqd/layout.h"
#include "sqd/writer.h"
#include "support/le_bytes.h"
#include "text/escape.h"
#include "text/shift_jis.h"

namespace rostrix {

namespace {

// `count` bytes as a line of text can carry them: each byte that `plain`
// refuses is written \xHH.
std::string escaped(const unsigned char* bytes, std::size_t count, bool (*plain)(unsigned char)) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (plain(bytes[i])) {
            text += static_cast<char>(bytes[i]);
        } else {
            appendByteEscape(text, bytes[i]);
        }
    }
    return text;
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
    char text[96];
    std::va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return text;
}

// The header as found, quoted: only printable ASCII stands as it is (the
// quote and the backslash excepted).
std::string quotedHeader(const unsigned char* bytes, std::size_t count) {
    const auto plain = [](unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; };
    return "header \"" + escaped(bytes, count, plain) + "\"";
}

// The player name up to its first NUL, character by character: a two-byte
// character stands as it is, even one whose second byte is 0x5C; a control
// byte, 0x7F, a backslash and a first byte with no second are written \xHH.
// So a line holds no control byte, and a backslash in it always begins an
// escape: a name holding the text \x09 and one holding a tab show apart.
// Shift_JIS has no control bytes, so only a damaged field shows them.
std::string playerName(const unsigned char* bytes) {
    const unsigned char* name = bytes + kPlayerNameOffset;
    const std::size_t length = fieldLength(reinterpret_cast<const char*>(name), kPlayerNameSize);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = name[i];
        if (isLeadByte(c) && i + 1 < length && isTrailByte(name[i + 1])) {
            text += static_cast<char>(c);
            text += static_cast<char>(name[++i]);
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == '\\' || isLeadByte(c)) {
            appendByteEscape(text, c);
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

// A team in use whose slot names a unit the file does not have (the listing
// shows such a slot as empty), or puts a unit on a cell off the grid.
void judgeSlots(const unsigned char* bytes, std::vector<SaveProblem>& problems) {
    for (int j = 0; j < kTeamCount; ++j) {
        const unsigned char* record = bytes + kTeamTableOffset + kTeamRecordSize * static_cast<std::size_t>(j);
        if (readLe16(record + kTeamStatusOffset) == 0) continue;
        for (int k = 0; k < kSlotCount; ++k) {
            const std::size_t slot = kSlotStride * static_cast<std::size_t>(k);
            const unsigned char unit = record[kSlotIndexOffset + slot];
            const unsigned char cell = record[kSlotPositionOffset + slot];
            if (unit == kEmptySlotByte) continue;
            const auto team = static_cast<std::uint64_t>(j);
            const auto index = static_cast<std::uint64_t>(k);
            if (unit >= kVekCount) {
                problems.push_back({SaveProblem::SlotUnit, {team, index, unit}, {},
                                    formatted("team %d slot %d: unit %d", j, k, unit)});
            } else if (cell >= kCellCount) {
                problems.push_back({SaveProblem::SlotCell, {team, index, cell}, {},
                                    formatted("team %d slot %d: cell %d", j, k, cell)});
            }
        }
    }
}

}  // namespace

SaveJudgement judgeSaveFile(const unsigned char* bytes, std::uint64_t size, bool larger) {
    SaveJudgement judgement;
    // Each part is judged only when the file holds it whole; what a short
    // file lacks, its size already says.
    if (size >= kPlayerNameOffset + kPlayerNameSize) judgement.player = playerName(bytes);

    std::vector<SaveProblem>& problems = judgement.problems;
    if (larger) {
        problems.push_back({SaveProblem::SizeOver, {size, kSaveFileSize, 0}, {},
                            formatted("size more than %lu, want %lu", static_cast<unsigned long>(size),
                                      static_cast<unsigned long>(kSaveFileSize))});
    } else if (size != kSaveFileSize) {
        // Where long has 32 bits, no size past kSizeCountLimit is measured.
        problems.push_back({SaveProblem::Size, {size, kSaveFileSize, 0}, {},
                            formatted("size %lu, want %lu", static_cast<unsigned long>(size),
                                      static_cast<unsigned long>(kSaveFileSize))});
    }
    const std::size_t headerBytes = size < kHeaderSize ? static_cast<std::size_t>(size) : kHeaderSize;
    if (std::memcmp(bytes + kHeaderOffset, kHeaderText, headerBytes) != 0) {
        const char* const header = reinterpret_cast<const char*>(bytes + kHeaderOffset);
        problems.push_back({SaveProblem::Header, {0, 0, 0}, std::string(header, headerBytes),
                            quotedHeader(bytes + kHeaderOffset, headerBytes)});
    }
    if (size >= kTeamTableOffset + kTeamTableSize) judgeSlots(bytes, problems);
    if (size >= kSaveFileSize) {
        const std::uint32_t stored = readLe32(bytes + kChecksumOffset);
        const std::uint32_t sum = saveChecksum(bytes, kChecksumOffset);
        if (stored != sum) {
            problems.push_back({SaveProblem::Checksum, {stored, sum, 0}, {},
                                formatted("checksum stored 0x%08lx, sum 0x%08lx", static_cast<unsigned long>(stored),
                                          static_cast<unsigned long>(sum))});
        }
    }
    return judgement;
}

}  // namespace rostrix
