#include "teams/assembly.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "sqd/load_buffer.h"
#include "sqd/reader.h"
#include "sqd/writer.h"
#include "support/messages.h"
#include "text/name_text.h"
#include "text/script_encoding.h"
#include "text/script_text.h"
#include "text/utf8.h"

namespace rostrix {

namespace {

[[noreturn]] void outOfMemory(const AssemblyTask& task) {
    say(Note("out-of-memory").string("place", task.routine), "not enough memory in %s\n", task.routine);
    std::exit(1);
}

// The counts a limit's message gives: where the script stood, and what the
// new save held.
Note limitNote(const char* code, const AssemblyFrame& frame) {
    return std::move(Note(code)
                         .number("line", static_cast<std::int64_t>(frame.lineNumber))
                         .number("teams", frame.teamCount)
                         .number("units", frame.vekCount)
                         .number("team_limit", kTeamCount)
                         .number("unit_limit", kVekCount));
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
            say(limitNote("too-many-units", frame), "Too many VEK data!\nTask aborted.\n");
            return false;
        }
        i = frame.vekCount++;
        frame.image->vek[i] = source;
    }
    team.vek[k] = &frame.image->vek[i];
    return true;
}

void skipLine(AssemblyFrame& frame, Note reasonNote, const char* format, ...) {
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
    say(std::move(Note("skipped-line")
                      .number("line", static_cast<std::int64_t>(frame.lineNumber))
                      .raw("reason", reasonNote.object(reason))),
        "skipped line %lu: %s\n", frame.lineNumber, reason.c_str());
    frame.lastSkip = std::move(reason);
}

void skipUnloadedSource(AssemblyFrame& frame, const char* path, const LoadFailure& failure) {
    const std::string shown = platform::shownPath(path);
    if (failure.cutShort) {
        skipLine(frame,
                 std::move(Note::part("source-cut-short")
                               .string("path", shown)
                               .number("size", static_cast<std::int64_t>(failure.size))
                               .number("want", static_cast<std::int64_t>(kSaveFileSize))),
                 "%s is cut short (%lu of %lu bytes)", shown.c_str(), static_cast<unsigned long>(failure.size),
                 static_cast<unsigned long>(kSaveFileSize));
    } else {
        skipLine(frame, std::move(Note::part("source-unreadable").string("path", shown)), "%s could not be read",
                 shown.c_str());
    }
}

namespace {

// Every line of a script as the line reader keeps it, one after another,
// each ended by a NUL.
struct ScriptLines {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// Appends a line; false when memory runs out.
bool keepLine(ScriptLines& lines, const char* text) {
    const std::size_t length = std::strlen(text) + 1;
    if (lines.capacity - lines.size < length) {
        std::size_t grown = lines.capacity == 0 ? 4096 : lines.capacity * 2;
        while (grown - lines.size < length) grown *= 2;
        char* bytes = static_cast<char*>(std::realloc(lines.bytes, grown));
        if (bytes == nullptr) return false;
        lines.bytes = bytes;
        lines.capacity = grown;
    }
    std::memcpy(lines.bytes + lines.size, text, length);
    lines.size += length;
    return true;
}

// What the text fields of a whole script say of its encoding.
enum class ScriptVerdict {
    AsRead,        // read as it says, or as today's bytes
    Utf8Unmarked,  // UTF-8 text, read without -u or a byte order mark
    ShiftJisRead,  // read as UTF-8, but its first field that is no UTF-8 is Shift_JIS
};

ScriptVerdict judgeScript(const AssemblyTask& task, const ScriptLines& lines, bool utf8Script) {
    const bool pathsAreText = platform::pathsAreText();
    ScriptEncodingEvidence evidence;
    for (std::size_t at = 0; at < lines.size;) {
        const char* text = lines.bytes + at;
        const std::size_t length = std::strlen(text);
        at += length + 1;
        if (isSkippedLine(text)) continue;
        // The fields as the line's handler will have them, from a copy: the
        // line itself is cut into fields only when it is handled.
        std::string line(text, length);
        FieldCursor fields{line.data()};
        int column = 0;
        for (const char* next = nextField(fields); next != nullptr; next = nextField(fields)) {
            const std::string_view field(next);
            const TextField kind = task.textField(column++, field);
            if (kind == TextField::None || (kind == TextField::Path && !pathsAreText)) continue;
            if (!utf8Script) {
                evidence.field(field);
            } else if (!isUtf8Text(field)) {
                // The first field that is no UTF-8 tells.
                return looksLikeShiftJis(field) ? ScriptVerdict::ShiftJisRead : ScriptVerdict::AsRead;
            }
        }
    }
    return !utf8Script && evidence.utf8Text() ? ScriptVerdict::Utf8Unmarked : ScriptVerdict::AsRead;
}

}  // namespace

int runAssembly(const AssemblyTask& task, std::FILE* script, std::FILE* out) {
    SqdImage* image = allocateSQDimage();
    if (image == nullptr) outOfMemory(task);
    std::memcpy(image->playerName, defaultPlayerName, kPlayerNameSize);
    AssemblyFrame frame{image, 0, 0, 0, false, {}};
    LineReader reader = openLineReader(script);
    frame.utf8Script = utf8Text != 0 || isUtf8Script(scriptEncoding(reader.decoder));

    // The whole script is read before its first line is handled: its
    // encoding is decided by all of its names, not line by line.
    ScriptLines lines;
    bool kept = true;
    while (kept && readScriptLine(reader)) kept = keepLine(lines, reader.text);
    const int scriptReadError = reader.readError;
    const bool memoryRanOut = !kept || reader.outOfMemory;
    closeLineReader(reader);
    if (memoryRanOut) {
        std::free(lines.bytes);
        freeSQDimage(image);
        outOfMemory(task);
    }
    // A script cut short by a read error says nothing whole of itself.
    const ScriptVerdict verdict =
        scriptReadError != 0 ? ScriptVerdict::AsRead : judgeScript(task, lines, frame.utf8Script);
    if (verdict == ScriptVerdict::Utf8Unmarked) {
        // Its names would go into the save as UTF-8 bytes, which the game
        // shows as garbage.
        say(Note("script-is-utf8"),
            "the script is UTF-8 text: run rostrix with -u, or save the script as Shift_JIS (ANSI)\n");
        std::free(lines.bytes);
        freeSQDimage(image);
        return kNoSave;
    }
    if (verdict == ScriptVerdict::ShiftJisRead) {
        say(Note("script-looks-shift-jis"), "the script looks like Shift_JIS (ANSI): run rostrix without -u\n");
    }
    // A script that says it is UTF-8 text names its save files in UTF-8 too,
    // whatever encoding the command line's paths are in.
    const platform::Utf8PathsWhile scriptPaths(frame.utf8Script);

    bool aborted = false;
    for (std::size_t at = 0; at < lines.size;) {
        char* const text = lines.bytes + at;
        // The line is cut into fields in place: where the next begins is
        // known first.
        at += std::strlen(text) + 1;
        ++frame.lineNumber;
        frame.lastSkip.clear();
        if (isSkippedLine(text)) continue;
        FieldCursor fields{text};
        const char* first = nextField(fields);
        if (first == nullptr) continue;
        if (frame.teamCount == kTeamCount || frame.vekCount == kVekCount) {
            say(limitNote("too-many-teams-or-units", frame), "Too many Team or VEK data!\nTask aborted.\n");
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
            sayProgress(std::move(Note("team-added")
                                      .number("line", static_cast<std::int64_t>(frame.lineNumber))
                                      .number("team", frame.teamCount)
                                      .name("name", team.name, kTeamNameSize)
                                      .name("player", team.player, kTeamPlayerSize)),
                        "add Team %d:%s(%s)\n", frame.teamCount + 1, listedName(team.name, kTeamNameSize).c_str(),
                        listedName(team.player, kTeamPlayerSize).c_str());
        }
        ++frame.teamCount;
    }
    std::free(lines.bytes);
    const int readError = aborted ? 0 : scriptReadError;

    int status = frame.linesSkipped ? kSaveWrittenWithout : kSaveWritten;
    if (readError != 0) {
        // A script cut short by a read error would make a file that silently
        // misses its later teams: write nothing and say so.
        say(std::move(Note("script-read-failed").error(readError)), "fail to read script : %s\n",
            std::strerror(readError));
        say(Note("task-aborted"), "task aborted.\n");
        status = kSaveFailed;
    } else if (aborted || frame.teamCount == 0) {
        // A run that writes nothing must say so whether or not -V is given:
        // its exit status alone would not tell why no file came.
        say(Note("no-team-data"), "no team data!\n");
        status = kNoSave;
    } else {
        if (frame.vekCount < kVekCount) blankVekSlots(&image->vek[frame.vekCount], kVekCount - frame.vekCount);
        // The new file is laid out over the last save file read into the
        // load buffer: what rostrix does not interpret comes from that file.
        unsigned char* const lastFileRead = ploadBuffer;
        if (saveSQDBLOCK(image, lastFileRead, out) != 0) {
            say(Note("task-aborted"), "task aborted.\n");
            status = kSaveFailed;
        } else {
            sayProgress(Note("completed"), "Completed\n");
        }
    }
    freeSQDimage(image);
    return status;
}

}  // namespace rostrix
