#include "teams/team_script.h"

#include <utility>

#include "sqd/cache.h"
#include "teams/assembly.h"

namespace rostrix {

namespace {

LineOutcome copyTeamLine(AssemblyFrame& frame, TeamRecord& team, const char* path, FieldCursor& rest) {
    // The file is loaded (and reported) even when the line turns out to have
    // no team index.
    LoadFailure failure;
    const SqdImage* source = getSQDfile(path, &failure);
    const char* indexField = nextField(rest);
    if (source == nullptr) {
        skipUnloadedSource(frame, path, failure);
        return LineOutcome::Skipped;
    }
    if (indexField == nullptr) {
        skipLine(frame, Note::part("no-team-index"), "no team index");
        return LineOutcome::Skipped;
    }
    const int t = scriptNumber(indexField);
    if (t < 0 || t >= kTeamCount) {
        skipLine(frame, std::move(Note::part("no-such-team").number("team", t)), "no team %d (a save has teams 0 to 15)",
                 t);
        return LineOutcome::Skipped;
    }

    const TeamRecord& sourceTeam = source->team[t];
    team = sourceTeam;
    for (int k = 0; k < kSlotCount; ++k) {
        if (sourceTeam.vek[k] == nullptr) continue;
        if (!internVek(frame, team, k, *sourceTeam.vek[k])) return LineOutcome::Aborted;
    }
    return LineOutcome::Placed;
}

// A team-script line names a save file and a team index.
TextField teamScriptField(int column, std::string_view) { return column == 0 ? TextField::Path : TextField::None; }

}  // namespace

int ManageTeamData(std::FILE* script, std::FILE* out) {
    static const AssemblyTask task{"ManageTeamData", copyTeamLine, teamScriptField};
    return runAssembly(task, script, out);
}

}  // namespace rostrix
