// The check (-c): one line per save file saying whether it is a sound save
// file and, when it is not, why:
//   path <TAB> ok|damaged|unreadable <TAB> player name <TAB> reasons <LF>
// The reasons are empty for "ok", the system's error text for "unreadable",
// and every problem found, joined by "; ", for "damaged".
// The path and the player name show control bytes, 0x7F and a backslash as
// \xHH, so that each line is one line of four columns.
#pragma once

#include <cstdio>

namespace rostrix {

// Checks the save file at `path` and writes its line to `out`. 0 when it is
// sound; 1 when it is damaged or cannot be read (its line says which).
int CheckSQDfile(const char* path, std::FILE* out);
// The same for a save file read from an open stream (standard input), whose
// line shows `path`.
int CheckSQDstream(std::FILE* in, const char* path, std::FILE* out);

}  // namespace rostrix
