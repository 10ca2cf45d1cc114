// The assembly frame that both -m and -b run: a fresh output image, a loop
// over the script's lines with the skipping and capacity rules, units interned
// so that each source unit is stored once, and at the end the written file or
// an abort that writes nothing. Each task plugs in its own line handling.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "sqd/cache.h"
#include "sqd/image.h"
#include "support/messages.h"
#include "teams/script_line.h"

namespace rostrix {

struct AssemblyFrame {
    SqdImage* image;               // the output being assembled
    int teamCount;                 // teams placed, 0..16; the next goes to team[teamCount]
    int vekCount;                  // units placed, 0..32; the next goes to vek[vekCount]
    unsigned long lineNumber = 0;  // of the script line being handled, from 1
    bool linesSkipped = false;     // a line, or part of one, was left out (and named)
    std::string lastSkip;          // the reason last given for this line
    bool utf8Script = false;       // the script is UTF-8 text (-u, or its byte order mark)
};

enum class LineOutcome {
    Placed,   // the team at teamCount is complete
    Skipped,  // nothing of the line counts (skipLine has said why); the frame clears the record
    Aborted,  // the task ends without writing (the message is already out)
};

// What a task that makes a save file ends with.
enum AssemblyStatus : int {
    kSaveWritten = 0,          // the save holds every team and unit the script names
    kSaveWrittenWithout = 1,   // the save is written, but lines or units were left out (each named)
    kNoSave = 2,               // nothing written: no team placed, or a limit reached ("no team data!")
    kSaveFailed = -1,          // the script could not be read or the save not written ("task aborted.")
};

// A task's handling of one line: fills `team` (all zero on entry) from the
// first field and the fields that `rest` still holds.
using LineHandler = LineOutcome (*)(AssemblyFrame& frame, TeamRecord& team, const char* firstField,
                                    FieldCursor& rest);

// What a field of a script line is to the script's encoding.
enum class TextField {
    None,  // a number, or a mark such as "-" for the default name
    Name,  // a player or team name, stored in the save
    Path,  // a save file's path: text only where the system's paths are
};

struct AssemblyTask {
    const char* routine;  // named by "not enough memory in ROUTINE" before the process ends
    LineHandler handleLine;
    // What field `column` (from 0, as nextField counts them) of a line is.
    TextField (*textField)(int column, std::string_view field);
};

// Runs `task` over the lines of `script` and writes the new save file to
// `out`; an AssemblyStatus. The whole script is read first. A script that
// says nothing of its encoding but whose names (and, where paths are text,
// paths) are UTF-8 text is refused, and nothing written ("the script is UTF-8
// text: ...", kNoSave); one read as UTF-8 whose first field that is no UTF-8
// is Shift_JIS is run as it is, after saying so. Ends the process with status
// 1 when memory runs out.
int runAssembly(const AssemblyTask& task, std::FILE* script, std::FILE* out);

// Says that the line being handled, or a part of it, is left out of the
// save: "skipped line N: REASON", REASON formatted; `reason` is what it is
// for --json. The same reason twice for one line is said once.
void skipLine(AssemblyFrame& frame, Note reason, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Skips the line for the source save at `path`, which could not be loaded:
// "PATH could not be read", or "PATH is cut short (N of 253082 bytes)".
void skipUnloadedSource(AssemblyFrame& frame, const char* path, const LoadFailure& failure);

// Places `source` in the output image unless a unit from the same file and
// index is there already, and points slot k of `team` at the stored unit;
// false after "Too many VEK data!\nTask aborted.\n" when all 32 places are
// taken (for --json, with the line and the teams and units placed).
bool internVek(AssemblyFrame& frame, TeamRecord& team, int k, const VekRecord& source);

// Index (0..31) of the first unit of `image` with the same sourcePath and
// sourceIndex as `vek`, or -1.
int findVekBySource(const SqdImage* image, const VekRecord& vek);

}  // namespace rostrix
