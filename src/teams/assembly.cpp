#include "teams/assembly.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "sqd/load_buffer.h"
#include "sqd/reader.h"
#include "sqd/writer.h"
#include "support/messages.h"
#include "support/name_text.h"
#include "support/script_text.h"

namespace rostrix {

namespace {

[[noreturn]] void outOfMemory(const AssemblyTask& task) {
    message(task.memoryMessage);
    std::exit(1);
}

bool isSkippedLine(const char* text) { return text[0] == '\n' || text[0] == '#' || text[0] == '\0'; }

}  // namespace

int findVekBySource(const SqdImage* image, const VekRecord& vek) {
    for (int i = 0; i < kVekCount; ++i) {
        const VekRecord& candidate = image->vek[i];
        if (candidate.sourceIndex == vek.sourceIndex && std::strcmp(candidate.sourcePath, vek.sourcePath) == 0) {
            return i;
        }
    }
    return -1;
}

bool internVek(AssemblyFrame& frame, TeamRecord& team, int k, const VekRecord& source) {
    int i = findVekBySource(frame.image, source);
    if (i == -1) {
        if (frame.vekCount == kVekCount) {
            message("Too many VEK data!\nTask aborted.\n");
            return false;
        }
        i = frame.vekCount++;
        frame.image->vek[i] = source;
    }
    team.vek[k] = &frame.image->vek[i];
    return true;
}

void skipLine(AssemblyFrame& frame, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string reason(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(reason.data(), reason.size() + 1, format, again);
    va_end(again);
    frame.linesSkipped = true;
    if (reason == frame.lastSkip) return;
    messagef("skipped line %lu: %s\n", frame.lineNumber, reason.c_str());
    frame.lastSkip = std::move(reason);
}

void skipUnloadedSource(AssemblyFrame& frame, const char* path, const LoadFailure& failure) {
    const std::string shown = platform::shownPath(path);
    if (failure.cutShort) {
        skipLine(frame, "%s is cut short (%lu of %lu bytes)", shown.c_str(), static_cast<unsigned long>(failure.size),
                 static_cast<unsigned long>(kSaveFileSize));
    } else {
        skipLine(frame, "%s could not be read", shown.c_str());
    }
}

int runAssembly(const AssemblyTask& task, std::FILE* script, std::FILE* out) {
    SqdImage* image = allocateSQDimage();
    if (image == nullptr) outOfMemory(task);
    std::memcpy(image->playerName, defaultPlayerName, kPlayerNameSize);
    AssemblyFrame frame{image, 0, 0, 0, false, {}};
    LineReader reader = openLineReader(script);
    frame.utf8Script = utf8Text != 0 || isUtf8Script(scriptEncoding(reader.decoder));
    // A script that says it is UTF-8 text names its save files in UTF-8 too,
    // whatever encoding the command line's paths are in.
    const platform::Utf8PathsWhile scriptPaths(frame.utf8Script);

    bool aborted = false;
    while (readScriptLine(reader)) {
        ++frame.lineNumber;
        frame.lastSkip.clear();
        if (isSkippedLine(reader.text)) continue;
        FieldCursor fields{reader.text};
        const char* first = nextField(fields);
        if (first == nullptr) continue;
        if (frame.teamCount == kTeamCount || frame.vekCount == kVekCount) {
            message("Too many Team or VEK data!\nTask aborted.\n");
            aborted = true;
            break;
        }
        TeamRecord& team = image->team[frame.teamCount];
        const LineOutcome outcome = task.handleLine(frame, team, first, fields);
        if (outcome == LineOutcome::Aborted) {
            aborted = true;
            break;
        }
        if (outcome == LineOutcome::Skipped) {
            // A skipped line leaves no trace in the output; skipLine has
            // named it.
            team = TeamRecord{};
            continue;
        }
        if (verbose) {
            progressf("add Team %d:%s", frame.teamCount + 1, listedName(team.name, kTeamNameSize).c_str());
            progressf("(%s)\n", listedName(team.player, kTeamPlayerSize).c_str());
        }
        ++frame.teamCount;
    }
    if (reader.outOfMemory) outOfMemory(task);
    const int readError = aborted ? 0 : reader.readError;
    closeLineReader(reader);

    int status = frame.linesSkipped ? kSaveWrittenWithout : kSaveWritten;
    if (readError != 0) {
        // A script cut short by a read error would make a file that silently
        // misses its later teams: write nothing and say so.
        messagef("fail to read script : %s\n", std::strerror(readError));
        message("task aborted.\n");
        status = kSaveFailed;
    } else if (aborted || frame.teamCount == 0) {
        // A run that writes nothing must say so whether or not -V is given:
        // its exit status alone would not tell why no file came.
        message("no team data!\n");
        status = kNoSave;
    } else {
        if (frame.vekCount < kVekCount) blankVekSlots(&image->vek[frame.vekCount], kVekCount - frame.vekCount);
        // The new file is laid out over the last save file read into the
        // load buffer: what rostrix does not interpret comes from that file.
        unsigned char* const lastFileRead = ploadBuffer;
        if (saveSQDBLOCK(image, lastFileRead, out) != 0) {
            message("task aborted.\n");
            status = kSaveFailed;
        } else {
            progress("Completed\n");
        }
    }
    freeSQDimage(image);
    return status;
}

}  // namespace rostrix
