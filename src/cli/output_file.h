// The output named by -o. An existing regular file keeps its content until
// the run has complete new content for it: that content is written to a new
// file beside it, which takes its place only once it is whole and on the
// disk, and keeps its permission bits and, where the system allows, its
// owner and group. A run that gives up, fails to write or is interrupted
// leaves it as it was. A file that is standard output is the user's own
// redirection and is written through it; anything else that cannot be
// replaced that way (standard error's file, a device, a pipe, a directory
// the tool may not write in) is written directly.
#pragma once

#include <cstdio>

#include "cli/options.h"
#include "platform/platform.h"

namespace rostrix {

struct OutputFile {
    std::FILE* stream = nullptr;
    platform::TemporaryFile temporary;  // active while the content is to replace a file
};

// How closing the output went.
struct OutputClosed {
    int error = 0;             // 0, or the error number that says why output was lost
    bool notReplaced = false;  // the content was whole, but could not take the old file's place
};

// Opens the output at `path` for writing ("wb" when `binary`, else "w"). A
// missing file is created empty at once. false, with errno set, when the
// path cannot be opened for writing.
bool openOutputFile(const char* path, bool binary, const StandardStreams& streams, OutputFile& output);

// Closes the output (standard output too). When `complete` and nothing was
// lost, new content takes the place of the old file; otherwise it is thrown
// away and the old file stays. The error is that of the first failed write,
// else of the step that failed.
OutputClosed closeOutputFile(OutputFile& output, bool complete);

}  // namespace rostrix
