#include "teams/formation.h"

#include <cstdlib>

#include "support/messages.h"

namespace rostrix {

RepositionFn repositionFn = repositionInRow;

namespace {

inline constexpr int kGridSide = 3;

[[noreturn]] void cannotReposition() {
    say(Note("cannot-reposition"), "Can't reposition Vek\n");
    std::exit(1);
}

// Moves the slot to the first free cell of its line, trying its own cell
// first and then the next ones along the line, wrapping at the grid's edge:
// a step of (0, 1) walks the row, (1, 0) the column.
void repositionAlong(TeamRecord& team, int slot, const unsigned char occupied[kCellCount], int rowStep,
                     int columnStep) {
    const int row = team.position[slot] / kGridSide;
    const int column = team.position[slot] % kGridSide;
    for (int i = 0; i < kGridSide; ++i) {
        const int cell = kGridSide * ((row + rowStep * i) % kGridSide) + (column + columnStep * i) % kGridSide;
        if (!occupied[cell]) {
            team.position[slot] = static_cast<std::uint8_t>(cell);
            return;
        }
    }
    cannotReposition();
}

}  // namespace

void repositionInRow(TeamRecord& team, int slot, const unsigned char occupied[kCellCount]) {
    repositionAlong(team, slot, occupied, 0, 1);
}

void repositionInColumn(TeamRecord& team, int slot, const unsigned char occupied[kCellCount]) {
    repositionAlong(team, slot, occupied, 1, 0);
}

void repairFormation(TeamRecord& team) {
    unsigned char occupied[kCellCount] = {};
    // First pass: every slot whose cell nobody before it took keeps it, so a
    // displaced slot later never takes a cell a later slot keeps.
    for (int k = 0; k < kSlotCount; ++k) {
        if (team.vek[k] == nullptr || occupied[team.position[k]]) continue;
        occupied[team.position[k]] = 1;
        team.placed[k] = 1;
    }
    for (int k = 0; k < kSlotCount; ++k) {
        if (team.vek[k] == nullptr || team.placed[k]) continue;
        repositionFn(team, k, occupied);
        occupied[team.position[k]] = 1;
        team.placed[k] = 1;
    }
}

}  // namespace rostrix
