// Unit-script assembly (-b): each vek-script line composes one team from a
// player column, a name column and up to three slot groups (save-file path,
// unit index, cell), taking units one by one from existing save files.
#pragma once

#include <cstdio>

#include "teams/assembly.h"

namespace rostrix {

// Reads the vek-script from `script` and writes the new save file to `out`,
// repairing each team's formation and, with automatic naming on, naming the
// unnamed ones. An AssemblyStatus: the save written whole or without the
// lines and units named as skipped, nothing written ("no team data!"), or a
// failure.
int BuildTeamData(std::FILE* script, std::FILE* out);

}  // namespace rostrix
