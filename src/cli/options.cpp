/*
 * Parses argv left to right through the option table, setting the modules' globals as each option
 * is met, so a later -a*, -rv/-rh or -o replaces an earlier one. -v, -h and --help print their
 * text and end parsing. -l, -k and -c end parsing and record where the save paths begin. -m and -b
 * open their script at once, and a failed open ends the run with -1. Unknown arguments are
 * reported and skipped.
 */
#include "cli/options.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/option_table.h"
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

// The message goes straight to standard error, not through msgStream, because -e may have pointed
// msgStream at the standard output that just failed.
int finishText(const StandardStreams& streams) {
    const int error = lostOutputError(streams.out);
    if (error == 0) return 0;
    sayTo(streams.err, Note("output-lost").string("path", "stdout").error(error), "fail to fclose %s in main : %s\n",
          "stdout", std::strerror(error));
    return 1;
}

ParseOutcome parseOptions(int argc, char** argv, const StandardStreams& streams, CommandLine& line,
                          int* exitStatus) {
    // The script is standard input unless an -m or -b later names a file.
    line.scriptStream = streams.in;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const OptionForm* form = findOption(argument);
        // An unknown argument does not take the one after it, so parsing carries on with the next
        // argument.
        if (form == nullptr) {
            const std::string shown = platform::shownPath(argument);
            say(Note("illegal-argument").string("argument", shown), "[%s] is illegal argument. ignored.\n",
                shown.c_str());
            continue;
        }
        // The argument the option takes, when there is one.
        const char* next = form->takes == Takes::NextArgument && i + 1 < argc ? argv[i + 1] : nullptr;
        switch (form->option) {
            case Option::Version:
                printVersion(streams.out);
                *exitStatus = finishText(streams);
                // Everything after -v is ignored: "-V -v -l x" prints only the version.
                return ParseOutcome::Exit;
            case Option::Usage:
            case Option::Help:
                if (form->option == Option::Help) {
                    printHelp(streams.out);
                } else {
                    printUsage(streams.out);
                }
                *exitStatus = finishText(streams);
                return ParseOutcome::Exit;
            case Option::Verbose: verbose = 1; break;
            case Option::MessagesToOut: msgStream = streams.out; break;
            case Option::Utf8: utf8Text = 1; break;
            case Option::Json: jsonOutput = 1; break;
            case Option::AutoName4: autoNameChars = 4; break;
            case Option::AutoName3: autoNameChars = 3; break;
            case Option::AutoName2: autoNameChars = 2; break;
            case Option::Output:
                // "-" is standard output (a file of that name is "./-").
                line.outputPath = next != nullptr && !is(next, "-") ? next : nullptr;
                break;
            case Option::List:
            case Option::ListUnits:
            case Option::Check:
                // -c leaves listUnits as it was; -l sets it to 0 and -k to 1.
                if (form->option != Option::Check) listUnits = form->option == Option::ListUnits ? 1 : 0;
                line.taskCode = form->option == Option::Check ? kTaskCheck : kTaskList;
                // firstPath may equal argc when nothing follows; the caller then reads no files.
                line.firstPath = i + 1;
                return ParseOutcome::Run;
            case Option::TeamScript:
            case Option::VekScript:
                line.taskCode = form->option == Option::TeamScript ? kTaskTeamScript : kTaskVekScript;
                // When -m or -b is the last argument, the script stream stays as it was, which is
                // standard input or the script an earlier -m/-b opened.
                if (next != nullptr && is(next, "-")) {
                    // Standard input, as when no script is named.
                    line.scriptStream = streams.in;
                } else if (next != nullptr) {
                    // Bytes, not text: a text-mode read ends at a 0x1A byte on
                    // some systems, and the line splitter drops CRs itself.
                    std::FILE* script = platform::openFile(next, "rb");
                    if (script == nullptr) {
                        const int error = errno;
                        const std::string shown = platform::shownPath(next);
                        say(Note("script-open-failed").string("path", shown).error(error),
                            "fail to fopen %s in main :%s\n", shown.c_str(), std::strerror(error));
                        *exitStatus = -1;
                        return ParseOutcome::Exit;
                    }
                    // An earlier -m/-b script stays open, unread, to the end of the run.
                    line.openedScripts.push_back(script);
                    line.scriptStream = script;
                }
                break;
            case Option::RepairColumns: repositionFn = repositionInColumn; break;
            case Option::RepairRows: repositionFn = repositionInRow; break;
        }
        // The taken argument is skipped whatever it looks like: in "-o -V" the -V is the output
        // path and verbose stays 0.
        if (form->takes == Takes::NextArgument && next != nullptr) ++i;
    }
    // With no -l, -k, -c, -m or -b, taskCode stays kTaskNone.
    return ParseOutcome::Run;
}

}  // namespace rostrix
