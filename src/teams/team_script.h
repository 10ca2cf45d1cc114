// Team-script assembly (-m): each script line names a source save file and a
// team index; that team is copied whole, with its units, into a new file.
#pragma once

#include <cstdio>

#include "teams/assembly.h"

namespace rostrix {

// Reads the team-script from `script` and writes the new save file to `out`.
// An AssemblyStatus: the save written whole or without the lines named as
// skipped, nothing written ("no team data!"), or a failure.
int ManageTeamData(std::FILE* script, std::FILE* out);

}  // namespace rostrix
