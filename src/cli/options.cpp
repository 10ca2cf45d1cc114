#include "cli/options.h"

#include <cerrno>
#include <cstring>

#include "cli/texts.h"
#include "platform/platform.h"
#include "support/messages.h"
#include "text/name_text.h"
#include "support/write_errors.h"
#include "teams/auto_name.h"
#include "teams/formation.h"
#include "teams/listing.h"

namespace rostrix {

namespace {

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

}  // namespace

int finishText(const StandardStreams& streams) {
    const int error = lostOutputError(streams.out);
    if (error == 0) return 0;
    std::fprintf(streams.err, "fail to fclose %s in main : %s\n", "stdout", std::strerror(error));
    return 1;
}

ParseOutcome parseOptions(int argc, char** argv, const StandardStreams& streams, CommandLine& line,
                          int* exitStatus) {
    line.scriptStream = streams.in;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (is(argument, "-v") || is(argument, "--version")) {
            printVersion(streams.out);
            *exitStatus = finishText(streams);
            return ParseOutcome::Exit;
        }
        if (is(argument, "-h") || is(argument, "-?") || is(argument, "--help")) {
            if (is(argument, "--help")) {
                printHelp(streams.out);
            } else {
                printUsage(streams.out);
            }
            *exitStatus = finishText(streams);
            return ParseOutcome::Exit;
        }
        if (is(argument, "-V")) {
            verbose = 1;
        } else if (is(argument, "-e")) {
            msgStream = streams.out;
        } else if (is(argument, "-u") || is(argument, "--utf8")) {
            utf8Text = 1;
        } else if (is(argument, "-a") || is(argument, "-a4")) {
            autoNameChars = 4;
        } else if (is(argument, "-a3")) {
            autoNameChars = 3;
        } else if (is(argument, "-a2")) {
            autoNameChars = 2;
        } else if (is(argument, "-o")) {
            // The next argument is the output path, whatever it looks like;
            // "-" is standard output (a file of that name is "./-").
            line.outputPath = i + 1 < argc ? argv[++i] : nullptr;
            if (line.outputPath != nullptr && is(line.outputPath, "-")) line.outputPath = nullptr;
        } else if (is(argument, "-l") || is(argument, "-k")) {
            listUnits = is(argument, "-k") ? 1 : 0;
            line.taskCode = kTaskList;
            line.firstPath = i + 1;
            return ParseOutcome::Run;
        } else if (is(argument, "-c") || is(argument, "--check")) {
            // Like -l: every later argument is a save file to check.
            line.taskCode = kTaskCheck;
            line.firstPath = i + 1;
            return ParseOutcome::Run;
        } else if (is(argument, "-m") || is(argument, "-b")) {
            line.taskCode = is(argument, "-m") ? kTaskTeamScript : kTaskVekScript;
            if (i + 1 < argc && is(argv[i + 1], "-")) {
                // Standard input, as when no script is named.
                ++i;
                line.scriptStream = streams.in;
            } else if (i + 1 < argc) {
                const char* scriptPath = argv[++i];
                // Bytes, not text: a text-mode read ends at a 0x1A byte on some
                // systems, and the line splitter drops CRs itself.
                std::FILE* script = platform::openFile(scriptPath, "rb");
                if (script == nullptr) {
                    messagef("fail to fopen %s in main :%s\n", scriptPath, std::strerror(errno));
                    *exitStatus = -1;
                    return ParseOutcome::Exit;
                }
                // An earlier -m/-b script stays open, unread, to the end of the run.
                line.openedScripts.push_back(script);
                line.scriptStream = script;
            }
        } else if (is(argument, "-rv")) {
            repositionFn = repositionInColumn;
        } else if (is(argument, "-rh")) {
            repositionFn = repositionInRow;
        } else {
            messagef("[%s] is illegal argument. ignored.\n", argument);
        }
    }
    return ParseOutcome::Run;
}

}  // namespace rostrix
