/*
 * Writes the tool's fixed texts to a given stream: the usage lines, the full help and the version
 * text, with the version string fixed at compile time from ROSTRIX_VERSION. For each write, its
 * stream and whether it succeeded go to noteWrite. Which text a run shows, and on which stream, is
 * left to the caller.
 */
#include "cli/texts.h"

#include "platform/platform.h"
#include "support/write_errors.h"

namespace rostrix {

const char kVersion[] = ROSTRIX_VERSION;
// Adjacent literals join at compile time, so the banner carries no newline of its own;
// printVersion and any other user add one after it.
const char kVersionBanner[] = "Torvanel TEAM converter Version " ROSTRIX_VERSION;

void printUsage(std::FILE* out) {
    // Kept without newlines, so each line takes one fputs and one fputc, and both results reach
    // noteWrite: a failure on either write is recorded.
    static const char* const lines[] = {
        "Usage:",
        "rostrix -v",
        "        Print version information",
        "rostrix [-e] [-V] [-o team-script-filename] -l SQDfilename(s)",
        "        Dump Team",
        "rostrix [-e] [-V] [-o team-script-filename] -k SQDfilename(s)",
        "        Dump Vek in Team",
        "rostrix [-e] [-V] -o SQDfilename -m [team-script-filename]",
        "        Make new SQDfile from team-script-file",
        "rostrix [-rv|-rh] [-a|-a3|-a2] [-e] [-V] -o SQDfilename -b [vek-script-filename]",
        "        Build new SQDfile from vek-script-file",
        "common option(s):",
        "   -V  output verbose message to stderr",
        "   -e  use stdout instead of stderr",
    };
    for (const char* line : lines) {
        noteWrite(out, std::fputs(line, out) >= 0);
        noteWrite(out, std::fputc('\n', out) != EOF);
    }
}

// The exit status 255 listed here is what a shell sees of a run's -1: on POSIX processExitStatus
// passes -1 through and the system keeps it modulo 256, giving 255.
void printHelp(std::FILE* out) {
    // One line for each task and option, at most 79 columns, in the order a
    // command line gives them: tasks, then the options before them.
    static const char text[] =
        "Usage: rostrix [option]... task [argument]...\n"
        "List, check and build the teams of Torvanel save files (SQD files).\n"
        "\n"
        "Tasks (one a run):\n"
        "  -l SQDfile...           list the teams of save files as team-script lines\n"
        "  -k SQDfile...           list the units standing in their teams\n"
        "  -c, --check SQDfile...  say of each file: ok, damaged or unreadable, and why\n"
        "  -m [team-script]        make a new save file of the teams a script names\n"
        "  -b [vek-script]         build a new save file of teams composed unit by unit\n"
        "  -v, --version           print the version text\n"
        "  -h, -?                  print the short usage text\n"
        "  --help                  print this help\n"
        "\n"
        "Options (before the task):\n"
        "  -o FILE                 write the listing or the new save file to FILE\n"
        "  -rh                     -b: a unit that shares a cell moves along its row\n"
        "  -rv                     -b: it moves along its column instead\n"
        "  -a, -a4, -a3, -a2       -b: name unnamed teams from their units' names\n"
        "  -u, --utf8              names in listings and scripts are UTF-8 text\n"
        "  --json                  write listings, checks and messages as JSON Lines\n"
        "  -e                      write messages to standard output, not standard error\n"
        "  -V                      report progress\n"
        "  -                       standard input as script or save file; -o -: stdout\n"
        "  --                      after -l, -k, -c: the arguments after it are not read\n"
        "\n"
        "Exit status:\n"
        "  0    the task did all it was asked\n"
        "  1    it did not: a file unread or damaged, a script line skipped, no save\n"
        "       written, output lost, memory ran out\n"
        "  255  the script or the output could not be opened, or a save file would go\n"
        "       to a terminal\n"
        "\n"
        "Examples: list the teams of two saves, keep the lines you want, make a save:\n"
        "  rostrix -o teams.txt -l knights.sqd sky.sqd\n"
        "  rostrix -o mine.sqd -m teams.txt\n"
        "\n";
    // The text ends with a blank line that sets the platform's manual note apart; on POSIX that
    // note ends with its own newline.
    noteWrite(out, std::fputs(text, out) >= 0);
    noteWrite(out, std::fputs(platform::manualNote(), out) >= 0);
}

void printVersion(std::FILE* out) {
    // The banner has no newline, so the next write begins with one, making the banner the first of
    // the version lines.
    noteWrite(out, std::fputs(kVersionBanner, out) >= 0);
    noteWrite(out, std::fputs("\nWritten by the rostrix developers\ncompile option:\n", out) >= 0);
}

// Its last line asks for Enter, but nothing here waits for it; any wait is the caller's.
void printConsoleNote(std::FILE* out) {
    std::fputs(
        "\n"
        "rostrix is a command-line tool: open a Command Prompt in this folder and\n"
        "type the commands above (README.txt shows how). To see your save files\n"
        "and build new ones in a browser, double-click rostrix.html beside it.\n"
        "\n"
        "Press Enter to close this window.\n",
        out);
}

}  // namespace rostrix
