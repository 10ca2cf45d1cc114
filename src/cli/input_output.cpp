#include "cli/input_output.h"

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "support/messages.h"

namespace rostrix {

namespace {

// Whether the output is among the files a listing or a check reads.
bool listsOutput(const CommandLine& line, int argc, char** argv, const StandardStreams& streams) {
    for (int i = line.firstPath; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const bool read = std::strcmp(argv[i], "-") == 0 ? platform::sameFile(line.outputPath, streams.in)
                                                         : platform::sameFile(line.outputPath, argv[i]);
        if (read) return true;
    }
    return false;
}

}  // namespace

bool outputApartFromInputs(const CommandLine& line, int argc, char** argv, const StandardStreams& streams) {
    // Only a regular file holds what a run could destroy: writing to a
    // device it also reads (/dev/null) loses nothing.
    if (line.outputPath == nullptr || platform::fileKind(line.outputPath) != platform::FileKind::Regular) return true;
    bool read = false;
    switch (line.taskCode) {
        case kTaskList:
        case kTaskCheck:
            read = listsOutput(line, argc, argv, streams);
            break;
        case kTaskTeamScript:
        case kTaskVekScript:
            // The script is open already: standard input, or the file named.
            read = platform::sameFile(line.outputPath, line.scriptStream);
            break;
        default:
            break;
    }
    if (!read) return true;
    const std::string shown = platform::shownPath(line.outputPath);
    say(Note("output-is-input").string("path", shown), "fail to write %s : it is one of the files this run reads\n",
        shown.c_str());
    return false;
}

}  // namespace rostrix
