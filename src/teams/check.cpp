#include "teams/check.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "sqd/layout.h"
#include "sqd/load_buffer.h"
#include "sqd/reader.h"
#include "sqd/verdict.h"
#include "text/name_text.h"
#include "support/write_errors.h"
#include "support/messages.h"
#include "text/escape.h"
#include "text/json.h"
#include "teams/file_frame.h"

namespace rostrix {

namespace {

// The path as a check line shows it, as the system names it: a path may hold
// any byte but NUL, and a tab or a newline in it would forge columns or a
// whole line. So bytes below 0x20 and 0x7F are written \xHH, and so is a
// backslash where it is a byte of a name (POSIX), so that there a backslash
// always begins an escape; where it separates folders (Windows) it stands as
// it is. A character of two bytes is never cut: its second byte may be 0x5C.
std::string linePath(const char* path) {
    std::string text;
    const bool escapeBackslash = !platform::backslashSeparatesFolders();
    for (const char* p = path; *p != '\0';) {
        const std::size_t length = platform::pathCharacterLength(p);
        const auto c = static_cast<unsigned char>(*p);
        if (length == 1 && (c < 0x20 || c == 0x7F || (c == '\\' && escapeBackslash))) {
            appendByteEscape(text, c);
        } else {
            text.append(p, length);
        }
        p += length;
    }
    return text;
}

void writeLine(std::FILE* out, const char* path, const char* verdict, const std::string& player,
               const std::string& reasons) {
    std::string line = linePath(path);
    line.append("\t").append(verdict).append("\t").append(player).append("\t").append(reasons).append("\n");
    noteWrite(out, std::fwrite(line.data(), 1, line.size(), out) == line.size());
}

// A problem as --json writes it: its code, its numbers, its text.
std::string problemJson(const SaveProblem& problem) {
    JsonObject object;
    const auto number = [&](const char* key, int i) {
        object.number(key, static_cast<std::int64_t>(problem.values[i]));
    };
    switch (problem.kind) {
        case SaveProblem::Size:
        case SaveProblem::SizeOver:
            object.string("code", "size");
            number("size", 0);
            number("want", 1);
            object.boolean("more", problem.kind == SaveProblem::SizeOver);
            break;
        case SaveProblem::Header:
            object.string("code", "header").string("found", problem.found);
            break;
        case SaveProblem::SlotUnit:
        case SaveProblem::SlotCell:
            object.string("code", problem.kind == SaveProblem::SlotUnit ? "slot-unit" : "slot-cell");
            number("team", 0);
            number("slot", 1);
            number(problem.kind == SaveProblem::SlotUnit ? "unit" : "cell", 2);
            break;
        case SaveProblem::Checksum:
            object.string("code", "checksum");
            number("stored", 0);
            number("sum", 1);
            break;
    }
    return object.string("text", problem.text).close();
}

// The check's object for --json: the file's path, its verdict, the player
// (null when the file is too short to hold the name, or unreadable) and the
// reasons.
void writeJson(std::FILE* out, const char* path, const char* verdict, const char* player,
               const std::string& reasons) {
    JsonObject object;
    object.string("type", "check").string("path", platform::shownPath(path)).string("verdict", verdict);
    if (player != nullptr) {
        object.name("player", fieldText(player, kPlayerNameSize));
    } else {
        object.null("player");
    }
    std::string line = object.raw("reasons", reasons).close();
    line += '\n';
    noteWrite(out, std::fwrite(line.data(), 1, line.size(), out) == line.size());
}

// Judges the file whose read into ploadBuffer gave `read` and `report`.
int checkLoaded(int read, const ReadReport& report, const char* path, std::FILE* out) {
    if (read != 0) {
        failSaveFile(path);
        if (jsonOutput) {
            const std::string reason = Note::part("unreadable").error(report.error).object(std::strerror(report.error));
            writeJson(out, path, "unreadable", nullptr, "[" + reason + "]");
        } else {
            writeLine(out, path, "unreadable", "", std::strerror(report.error));
        }
        return 1;
    }
    beginSaveFile(path);
    const SaveJudgement judgement = judgeSaveFile(ploadBuffer, report.size, report.larger);
    const bool hasPlayer = report.size >= kPlayerNameOffset + kPlayerNameSize;
    const char* const verdict = judgement.problems.empty() ? "ok" : "damaged";
    if (jsonOutput) {
        std::string reasons = "[";
        for (const SaveProblem& problem : judgement.problems) {
            if (reasons.size() > 1) reasons += ',';
            reasons += problemJson(problem);
        }
        reasons += ']';
        const auto* player = reinterpret_cast<const char*>(ploadBuffer + kPlayerNameOffset);
        writeJson(out, path, verdict, hasPlayer ? player : nullptr, reasons);
        endSaveFile();
        return judgement.problems.empty() ? 0 : 1;
    }
    std::string reasons;
    for (const SaveProblem& problem : judgement.problems) {
        reasons.append(reasons.empty() ? "" : "; ").append(problem.text);
    }
    // The player as the checked bytes hold it; after -u as UTF-8, where a
    // backslash still always begins an escape.
    const std::string player =
        utf8Text && hasPlayer
            ? checkedPlayerName(reinterpret_cast<const char*>(ploadBuffer + kPlayerNameOffset), kPlayerNameSize)
            : judgement.player;
    writeLine(out, path, verdict, player, reasons);
    endSaveFile();
    return judgement.problems.empty() ? 0 : 1;
}

}  // namespace

int CheckSQDfile(const char* path, std::FILE* out) {
    ReadReport report;
    const int read = readSQDfile(path, ploadBuffer, &report);
    return checkLoaded(read, report, path, out);
}

int CheckSQDstream(std::FILE* in, const char* path, std::FILE* out) {
    ReadReport report;
    const int read = readSQDstream(in, path, ploadBuffer, &report);
    return checkLoaded(read, report, path, out);
}

}  // namespace rostrix
