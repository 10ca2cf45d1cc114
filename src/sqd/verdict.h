// Judging a save file: whether its bytes make a sound save file, and every
// problem found when they do not. Only the framing and the slots are looked
// at (size, header, checksum, the unit and cell of each slot of a team in
// use); the contents of the unit records are not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rostrix {

// One thing wrong with a save file: what it is, its numbers, and its text.
struct SaveProblem {
    enum Kind {
        Size,      // "size N, want 253082": values size, wanted size
        SizeOver,  // "size more than N, want 253082": the same, N measured so far
        Header,    // "header \"...\"": `found` holds the header's bytes as found
        SlotUnit,  // "team J slot K: unit U": values J, K, U
        SlotCell,  // "team J slot K: cell C": values J, K, C
        Checksum,  // "checksum stored 0x..., sum 0x...": values stored, sum
    } kind;
    std::uint64_t values[3] = {0, 0, 0};
    std::string found;
    std::string text;
};

struct SaveJudgement {
    // The player name field up to its first NUL, bytes as they are but for
    // control bytes, 0x7F, a backslash standing alone and a first byte of a
    // two-byte character without its second, written \xHH so that a line
    // holding it stays one line and reads back unambiguously; empty when the
    // file is too short to hold the field.
    std::string player;
    // What is wrong, in the order of the file's bytes. Empty for a sound
    // save file.
    std::vector<SaveProblem> problems;
};

// Judges the save file whose first bytes are in `bytes` (kLoadBufferSize of
// them, zero past the end of the file) and whose whole size is `size`;
// `larger` when the file goes on past `size` bytes unmeasured.
SaveJudgement judgeSaveFile(const unsigned char* bytes, std::uint64_t size, bool larger);

}  // namespace rostrix
