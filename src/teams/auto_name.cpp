/*
 * Builds a team name from a prefix of each filled slot's unit name, up to autoNameChars two-byte
 * characters each and never cut inside a Shift_JIS character. The three pieces are joined in an
 * order drawn from the random generator.
 */
#include "teams/auto_name.h"

#include <cstring>
#include <initializer_list>

#include "text/shift_jis.h"
#include "teams/random.h"

namespace rostrix {

int autoNameChars = 0;

namespace {

inline constexpr int kMaxPiece = 8;

}  // namespace

int namePrefixLength(const char* unitName, int limit) {
    // A lead byte whose second byte is the terminator or lies past the
    // field is no character.
    const std::size_t length = fieldLength(unitName, kVekNameSize);
    // A negative limit counts as 0, which gives an empty prefix.
    return static_cast<int>(wholeCharacterLength(unitName, length, limit < 0 ? 0 : static_cast<std::size_t>(limit)));
}

void makeAutoTeamName(TeamRecord& team) {
    std::memset(team.name, 0, kTeamNameSize);
    // Example: autoNameChars 4 gives 8 bytes a piece, the kMaxPiece cap, so three pieces fill at
    // most 24 bytes.
    const int limit = autoNameChars * 2 < kMaxPiece ? autoNameChars * 2 : kMaxPiece;
    char pieces[kSlotCount][kMaxPiece + 1] = {};
    int lengths[kSlotCount] = {};
    for (int k = 0; k < kSlotCount; ++k) {
        if (team.vek[k] == nullptr) continue;
        lengths[k] = namePrefixLength(vekName(*team.vek[k]), limit);
        std::memcpy(pieces[k], vekName(*team.vek[k]), static_cast<std::size_t>(lengths[k]));
    }
    const int start = randomInRange(0, 2);
    const int direction = randomInRange(1, 100);
    // Example: start 1 with direction above 50 gives the order 1, 2, 0; with direction 50 or below
    // it gives 1, 0, 2.
    const int second = direction > 50 ? (start + 1) % 3 : (start + 2) % 3;
    const int third = direction > 50 ? (start + 2) % 3 : (start + 1) % 3;
    std::size_t used = 0;
    for (int k : {start, second, third}) {
        std::memcpy(team.name + used, pieces[k], static_cast<std::size_t>(lengths[k]));
        used += static_cast<std::size_t>(lengths[k]);
    }
}

}  // namespace rostrix
