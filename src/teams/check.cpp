#include "teams/check.h"

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "sqd/layout.h"
#include "sqd/load_buffer.h"
#include "sqd/reader.h"
#include "sqd/verdict.h"
#include "text/name_text.h"
#include "support/write_errors.h"
#include "text/escape.h"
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

// Judges the file whose read into ploadBuffer gave `read` and `report`.
int checkLoaded(int read, const ReadReport& report, const char* path, std::FILE* out) {
    if (read != 0) {
        failSaveFile(path);
        writeLine(out, path, "unreadable", "", std::strerror(report.error));
        return 1;
    }
    beginSaveFile(path);
    const SaveJudgement judgement = judgeSaveFile(ploadBuffer, report.size, report.larger);
    std::string reasons;
    for (const std::string& problem : judgement.problems) reasons.append(reasons.empty() ? "" : "; ").append(problem);
    // The player as the checked bytes hold it; after -u as UTF-8, where a
    // backslash still always begins an escape.
    const bool hasPlayer = report.size >= kPlayerNameOffset + kPlayerNameSize;
    const std::string player =
        utf8Text && hasPlayer
            ? checkedPlayerName(reinterpret_cast<const char*>(ploadBuffer + kPlayerNameOffset), kPlayerNameSize)
            : judgement.player;
    writeLine(out, path, judgement.problems.empty() ? "ok" : "damaged", player, reasons);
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
