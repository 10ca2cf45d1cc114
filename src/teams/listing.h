// Listing save files as text: -l writes a team-script line per present team,
// -k a unit line per unit standing in a present team.
#pragma once

#include <cstdio>

#include "sqd/image.h"

namespace rostrix {

// Nonzero for -k (unit lines), zero for -l (team-script lines). Set by main.
extern int listUnits;

// Reads the save file at `path` and lists its present teams to `out`: 0. A
// file that cannot be read is reported and skipped, nothing is written for
// it: 1. -1 when memory ran out for it (it is skipped too).
int DumpTeamData(const char* path, std::FILE* out);
// The same for a save file read from an open stream (standard input), whose
// lines show `path`.
int DumpTeamStream(std::FILE* in, const char* path, std::FILE* out);

// The 13-column team-script line of team `t` (0..15) of the file at `path`.
void writeTeamScriptLine(std::FILE* out, const char* path, int t, const TeamRecord& team);
// One "path, unit index, cell, unit name" line per filled slot of `team`.
void writeUnitLines(std::FILE* out, const char* path, const TeamRecord& team);

}  // namespace rostrix
