/*
 * Shared helpers for the image code: the default player name bytes, a test for a team in use,
 * emptying one slot, and copies into fixed-width fields that zero-fill what the text leaves and
 * write no terminator when the text fills the field.
 */
#include "sqd/image.h"

#include <cstring>

#include "text/shift_jis.h"

namespace rostrix {

const unsigned char defaultPlayerName[kPlayerNameSize] = {
    0x83, 0x76, 0x83, 0x8C, 0x83, 0x43, 0x83, 0x84, 0x81, 0x5B,  // プレイヤー
    0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

bool isPresentTeam(const TeamRecord& team) {
    return team.present != 0 && (team.vek[0] != nullptr || team.vek[1] != nullptr || team.vek[2] != nullptr);
}

void clearSlot(TeamRecord& team, int k) {
    team.vek[k] = nullptr;
    team.position[k] = kEmptySlotByte;
}

std::size_t fieldLength(const char* field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n] != '\0') ++n;
    return n;
}

void copyField(char* field, const char* text, std::size_t width) {
    const std::size_t n = fieldLength(text, width);
    std::memcpy(field, text, n);
    // fieldLength never returns more than width, so width - n cannot underflow; a text of width
    // bytes or more leaves nothing to zero.
    std::memset(field + n, 0, width - n);
}

void copyNameField(char* field, const char* text, std::size_t width) {
    const std::size_t length = std::strlen(text);
    if (length <= width) {
        copyField(field, text, width);
        return;
    }
    // The whole field is zeroed first, so the bytes past the whole-character cut stay NUL.
    std::memset(field, 0, width);
    std::memcpy(field, text, wholeCharacterLength(text, length, width));
}

}  // namespace rostrix
