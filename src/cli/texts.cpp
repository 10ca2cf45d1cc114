#include "cli/texts.h"

#include "support/write_errors.h"

namespace rostrix {

const char kVersionBanner[] = "Torvanel TEAM converter Version " ROSTRIX_VERSION;

void printUsage(std::FILE* out) {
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

void printVersion(std::FILE* out) {
    noteWrite(out, std::fputs(kVersionBanner, out) >= 0);
    noteWrite(out, std::fputs("\nWritten by the rostrix developers\ncompile option:\n", out) >= 0);
}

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
