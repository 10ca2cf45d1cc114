#include "teams/vek_script.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "sqd/cache.h"
#include "text/name_text.h"
#include "text/utf8.h"
#include "teams/assembly.h"
#include "teams/auto_name.h"
#include "teams/formation.h"

namespace rostrix {

namespace {

void clearSlotsFrom(TeamRecord& team, int k) {
    for (; k < kSlotCount; ++k) clearSlot(team, k);
}

// The bytes a name column stores, or false after skipping the line for it. A
// name is cut to its field only once it is Shift_JIS.
bool storedName(AssemblyFrame& frame, const char* column, const char* what, std::string& name) {
    name = column;
    const NameProblem problem = scriptName(name, frame.utf8Script, what);
    if (problem.kind == NameProblem::None) return true;
    // Which name: "player" or "team".
    const std::string field(what, std::strcspn(what, " "));
    Note reason = Note::part("name-is-utf8");
    if (problem.kind == NameProblem::NotUtf8) {
        reason = Note::part("name-not-utf8");
        reason.number("byte", problem.byte);
    } else if (problem.kind == NameProblem::Unwritable) {
        reason = Note::part("name-unwritable");
        reason.string("character", problem.character).string("code_point", characterCode(problem.code));
    }
    reason.string("field", field);
    skipLine(frame, reason, "%s", problem.reason.c_str());
    return false;
}

LineOutcome composeTeamLine(AssemblyFrame& frame, TeamRecord& team, const char* playerColumn, FieldCursor& rest) {
    std::string player;
    const bool playerStored = playerColumn[0] == '-' || storedName(frame, playerColumn, "player name", player);
    const char* nameColumn = nextField(rest);
    if (nameColumn == nullptr) {
        skipLine(frame, Note::part("no-team-name"), "no team name column");
        return LineOutcome::Skipped;
    }
    std::string name;
    const bool nameStored = nameColumn[0] == '-' || storedName(frame, nameColumn, "team name", name);
    // A name that cannot be stored would put another name in the game: the
    // whole line is left out.
    if (!playerStored || !nameStored) return LineOutcome::Skipped;
    if (playerColumn[0] == '-') {
        // The default name fills 28 bytes; the rest of the field stays zero.
        std::memcpy(team.player, defaultPlayerName, kPlayerNameSize);
    } else {
        copyNameField(team.player, player.c_str(), kTeamPlayerSize);
    }
    if (nameColumn[0] != '-') copyNameField(team.name, name.c_str(), kTeamNameSize);

    bool blockTaken = false;
    // Slots that named a unit: left out, and filled.
    int leftOut = 0;
    int filled = 0;
    for (int k = 0; k < kSlotCount; ++k) {
        const char* path = nextField(rest);
        if (path == nullptr) {
            clearSlotsFrom(team, k);
            break;
        }
        const char* indexColumn = nextField(rest);
        if (indexColumn == nullptr) {
            const std::string shown = platform::shownPath(path);
            skipLine(frame, std::move(Note::part("no-unit-index").string("path", shown)), "no unit index after %s",
                     shown.c_str());
            ++leftOut;
            clearSlotsFrom(team, k);
            break;
        }
        const int index = scriptNumber(indexColumn);
        if (index == -1) {
            // An empty slot; its cell column, if any, means nothing.
            clearSlot(team, k);
            nextField(rest);
            continue;
        }
        if (index < -1 || index >= kVekCount) {
            // The columns after a bad index are not read: a slot's columns
            // can no longer be told apart there.
            const bool restUnread = nextField(rest) != nullptr;
            skipLine(frame, std::move(Note::part("no-such-unit").number("unit", index).flag("rest_unread", restUnread)),
                     "no unit %d (a save has units 0 to 31)%s", index,
                     restUnread ? "; the rest of the line is not read" : "");
            ++leftOut;
            clearSlotsFrom(team, k);
            break;
        }
        // The file is loaded before the cell is read, so a group without a
        // cell still loads it.
        LoadFailure failure;
        const VekRecord* unit = getVek(path, index, &failure);
        const char* positionColumn = nextField(rest);
        if (positionColumn == nullptr) {
            if (unit == nullptr) {
                skipUnloadedSource(frame, path, failure);
            } else {
                const std::string shown = platform::shownPath(path);
                skipLine(frame, std::move(Note::part("no-cell").number("unit", index).string("path", shown)),
                         "no cell after unit %d of %s", index, shown.c_str());
            }
            ++leftOut;
            clearSlotsFrom(team, k);
            break;
        }
        const int position = scriptNumber(positionColumn);
        if (unit == nullptr || position < 0 || position >= kCellCount) {
            if (unit == nullptr) {
                skipUnloadedSource(frame, path, failure);
            } else {
                skipLine(frame, std::move(Note::part("no-such-cell").number("cell", position)),
                         "no cell %d (a formation has cells 0 to 8)", position);
            }
            ++leftOut;
            clearSlot(team, k);
            continue;
        }
        team.position[k] = static_cast<std::uint8_t>(position);
        if (!blockTaken) {
            std::memcpy(team.block, unit->data + kVekBlockOffset, kTeamBlockSize);
            blockTaken = true;
        }
        if (!internVek(frame, team, k, *unit)) return LineOutcome::Aborted;
        ++filled;
    }
    // A line that named units and got none of them would leave only an empty
    // team record, which the game shows as no team: it is skipped, so that a
    // script whose every source is missing makes no save at all. A line that
    // names no unit ("-", "-") is a team of its own choosing.
    if (leftOut > 0 && filled == 0) return LineOutcome::Skipped;
    repairFormation(team);
    if (team.name[0] == '\0' && autoNameChars != 0) makeAutoTeamName(team);
    return LineOutcome::Placed;
}

// A vek-script line: the player and the team's name ("-" for none given),
// then for each slot a save file, a unit index and a cell.
TextField vekScriptField(int column, std::string_view field) {
    if (column < 2) return field[0] == '-' ? TextField::None : TextField::Name;
    const int slotColumn = column - 2;
    return slotColumn < 3 * kSlotCount && slotColumn % 3 == 0 ? TextField::Path : TextField::None;
}

}  // namespace

int BuildTeamData(std::FILE* script, std::FILE* out) {
    static const AssemblyTask task{"BuildTeamData", composeTeamLine, vekScriptField};
    return runAssembly(task, script, out);
}

}  // namespace rostrix
