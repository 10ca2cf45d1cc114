#include "cli/run.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "cli/input_output.h"
#include "cli/option_table.h"
#include "cli/output_file.h"
#include "cli/texts.h"
#include "platform/platform.h"
#include "sqd/cache.h"
#include "sqd/load_buffer.h"
#include "support/messages.h"
#include "text/name_text.h"
#include "support/write_errors.h"
#include "teams/assembly.h"
#include "teams/auto_name.h"
#include "teams/check.h"
#include "teams/formation.h"
#include "teams/listing.h"
#include "teams/random.h"
#include "teams/team_script.h"
#include "teams/vek_script.h"

namespace rostrix {

namespace {

void closeScripts(CommandLine& line) {
    for (std::FILE* script : line.openedScripts) std::fclose(script);
    line.openedScripts.clear();
}

// Opens the output named by -o, if any; false after the open-failure
// message.
bool openOutput(const CommandLine& line, bool binary, const StandardStreams& streams, OutputFile& output) {
    if (line.outputPath == nullptr) return true;
    if (!openOutputFile(line.outputPath, binary, streams, output)) {
        const int error = errno;
        const std::string shown = platform::shownPath(line.outputPath);
        say(Note("output-open-failed").string("path", shown).error(error), "fail to fopen %s in main : %s\n",
            shown.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

// Closes the output, standard output included; the content replaces an
// existing -o file only when `complete`. A stream that saw a write error or
// cannot be flushed or closed has lost output: false after saying so (unless
// `reported`, when the task has said it already). So is complete content
// that cannot take the old file's place: the old file then stays as it was,
// unless writing over it in place failed part-way.
bool closeOutput(const CommandLine& line, OutputFile& output, const StandardStreams& streams, bool complete,
                 bool reported) {
    std::FILE* stream = output.stream;
    const OutputClosed closed = closeOutputFile(output, complete);
    if (closed.error == 0) return true;
    // The message cannot go where the output just failed to go.
    std::FILE* to = msgStream == stream ? streams.err : msgStream;
    const std::string name = line.outputPath != nullptr ? platform::shownPath(line.outputPath) : "stdout";
    const char* error = std::strerror(closed.error);
    if (closed.replace == platform::ReplaceFailure::Untouched) {
        sayTo(to, Note("replace-failed").string("path", name).error(closed.error), "fail to replace %s : %s\n",
              name.c_str(), error);
    } else if (closed.replace == platform::ReplaceFailure::WrittenInPart) {
        // Written over in place, and not to its end: the user must know the
        // old content is gone too, and where the whole new content is.
        sayTo(to, Note("written-in-part").string("path", name).error(closed.error).string("kept", closed.kept),
              "fail to write %s : %s; it is incomplete, and the whole new content is in %s\n", name.c_str(), error,
              closed.kept.c_str());
        std::fflush(to);
        output.temporary.letSignalsIn();
    } else if (!reported) {
        sayTo(to, Note("output-lost").string("path", name).error(closed.error), "fail to fclose %s in main : %s\n",
              name.c_str(), error);
    }
    if (msgStream == stream) msgStream = streams.err;
    return false;
}

// A save file is bytes that a terminal would garble and the user could not
// get back; refuse before anything is read. False after saying so.
bool saveOutputAllowed(const CommandLine& line, const StandardStreams& streams) {
    if (line.outputPath != nullptr) return true;
    if (platform::isTerminal(streams.out)) {
        say(Note("terminal-output"), "fail to write a save file to a terminal : name an output with -o\n");
        return false;
    }
    platform::setBinaryMode(streams.out);
    return true;
}

// What the verbose start says of the task: its line, and its name for
// --json.
struct TaskWords {
    const char* line;
    const char* json;
};

TaskWords taskWords(int taskCode) {
    switch (taskCode) {
        case kTaskVekScript:
            return {autoNameChars != 0 ? "Build Team data\n[Automatic TeamName Enabled]\n" : "Build Team data\n",
                    "\"build\""};
        case kTaskTeamScript:
            return {"Management Team data\n", "\"make\""};
        case kTaskCheck:
            return {"Check SQD files\n", "\"check\""};
        case kTaskList:
            return {"Dump Team data\n", listUnits ? "\"list-units\"" : "\"list\""};
        default:
            return {"", "null"};
    }
}

}  // namespace

void resetSettings(std::FILE* messages) {
    msgStream = messages;
    forgetWriteErrors(nullptr);
    verbose = 0;
    listUnits = 0;
    utf8Text = 0;
    jsonOutput = 0;
    autoNameChars = 0;
    repositionFn = repositionInRow;
}

bool acquireRunResources() {
    if (ploadBuffer == nullptr && !allocateLoadBuffer()) {
        say(Note("out-of-memory").string("place", "ploadBuffer"), "not enough memory for ploadBuffer\n");
        return false;
    }
    const char* failed = nullptr;
    if (!createRegistries(&failed)) {
        say(Note("out-of-memory").string("place", failed), "not enough memory for %s\n", failed);
        return false;
    }
    return true;
}

void releaseRunResources() {
    destroyRegistries();
    releaseLoadedFiles();
}

int runRostrix(int argc, char** argv, const StandardStreams& streams) {
    resetSettings(streams.err);
    if (argc <= 1) {
        printUsage(streams.out);
        return finishText(streams);
    }
    seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
    if (!acquireRunResources()) return -1;

    // Every message of a run with --json is JSON, those about the arguments
    // before it too.
    if (asksFor(argc, argv, Option::Json)) jsonOutput = 1;
    CommandLine line;
    int exitStatus = 0;
    if (parseOptions(argc, argv, streams, line, &exitStatus) == ParseOutcome::Exit) {
        closeScripts(line);
        releaseRunResources();
        return exitStatus;
    }

    if (verbose) {
        // The banner and the task stand on one message.
        const TaskWords words = taskWords(line.taskCode);
        sayProgress(std::move(Note("start")
                                  .string("version", kVersion)
                                  .raw("task", words.json)
                                  .number("auto_name_chars", autoNameChars)),
                    "%s\nStart task...%s", kVersionBanner, words.line);
    }
    OutputFile output;
    output.stream = streams.out;
    int taskStatus = 0;
    // The task did its work but not all it was asked: -c found a file
    // damaged or unreadable, -l/-k could not read one, -m/-b left out lines
    // of the script. The output is whole all the same, and the run exits 1.
    bool fellShort = false;
    bool complete = false;
    switch (line.taskCode) {
        case kTaskVekScript:
        case kTaskTeamScript:
            if (!saveOutputAllowed(line, streams) || !outputApartFromInputs(line, argc, argv, streams) ||
                !openOutput(line, true, streams, output)) {
                closeScripts(line);
                releaseRunResources();
                return -1;
            }
            // A script read from standard input is bytes, as a named one is.
            if (line.scriptStream == streams.in) platform::setBinaryMode(streams.in);
            taskStatus = line.taskCode == kTaskVekScript ? BuildTeamData(line.scriptStream, output.stream)
                                                         : ManageTeamData(line.scriptStream, output.stream);
            // Only a written save may take the output's place; a run that
            // wrote none leaves the output as it was.
            if (taskStatus == kSaveWrittenWithout) {
                fellShort = true;
                taskStatus = kSaveWritten;
            }
            complete = taskStatus == kSaveWritten;
            break;
        case kTaskList:
        case kTaskCheck: {
            const bool check = line.taskCode == kTaskCheck;
            if (!outputApartFromInputs(line, argc, argv, streams) || !openOutput(line, false, streams, output)) {
                closeScripts(line);
                releaseRunResources();
                return -1;
            }
            for (int i = line.firstPath; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
                const bool fromInput = std::strcmp(argv[i], "-") == 0;
                if (fromInput) platform::setBinaryMode(streams.in);
                if (check) {
                    // A file found wanting is the check's answer, not a failed
                    // run: its line is written all the same.
                    const int verdict = fromInput ? CheckSQDstream(streams.in, argv[i], output.stream)
                                                  : CheckSQDfile(argv[i], output.stream);
                    if (verdict != 0) fellShort = true;
                    continue;
                }
                // A file that cannot be read is skipped and the rest listed,
                // as cat goes on past a missing file.
                const int status = fromInput ? DumpTeamStream(streams.in, argv[i], output.stream)
                                             : DumpTeamData(argv[i], output.stream);
                if (status > 0) fellShort = true;
                if (status < 0) taskStatus = status;
            }
            complete = taskStatus == 0;
            break;
        }
        default:
            say(Note("no-task"), "Illegal task code\n");
            break;
    }

    // A failed assembly has said why already; a listing's status only tells
    // of memory that ran out.
    const bool assembly = line.taskCode == kTaskTeamScript || line.taskCode == kTaskVekScript;
    const bool reported = assembly && taskStatus == kSaveFailed;
    const bool closed = closeOutput(line, output, streams, complete, reported);
    closeScripts(line);
    releaseRunResources();
    return taskStatus != 0 || fellShort || !closed ? 1 : 0;
}

}  // namespace rostrix
