// The output named by -o. A regular file keeps its content until the run has
// complete new content for it: that content is written to a new file beside
// it, which takes its place only once it is whole and on the disk, and keeps
// its permission bits and, where the system allows, its owner and group.
// Where no file can be made beside it, or it may not be replaced (a folder
// the user may not write to, a shared folder where only a file's owner may
// replace it), the content waits in the system's folder for temporary files
// and is then written over the file in place, once it is whole. A run that
// gives up, fails to write or is interrupted leaves it as it was, and a
// missing one missing. A file that is standard output is the user's own
// redirection and is written through it; anything else that cannot be
// replaced that way (standard error's file, a device, a pipe) is written
// directly.
#pragma once

#include <cstdio>
#include <string>

#include "cli/options.h"
#include "platform/platform.h"

namespace rostrix {

struct OutputFile {
    std::FILE* stream = nullptr;
    platform::TemporaryFile temporary;  // active while the content is to replace a file
};

// How closing the output went.
struct OutputClosed {
    int error = 0;  // 0, or the error number that says why output was lost
    // How far the content got when it was whole but could not take the old
    // file's place (None when output was lost before).
    platform::ReplaceFailure replace = platform::ReplaceFailure::None;
    // Where the whole new content was kept when writing it over the old file
    // failed part-way (as a message shows a path); empty otherwise. The
    // ending signals are then held until the output's temporary file lets
    // them in.
    std::string kept;
};

// Opens the output at `path` for writing ("wb" when `binary`, else "w").
// Nothing is created yet where nothing was. false, with errno set, when the
// path cannot be opened for writing.
bool openOutputFile(const char* path, bool binary, const StandardStreams& streams, OutputFile& output);

// Closes the output (standard output too). When `complete` and nothing was
// lost, new content takes the place of the old file; otherwise it is thrown
// away and the old file stays. The error is that of the first failed write,
// else of the step that failed. After a replace that wrote over the old file
// in part, the caller says where the content was kept, then lets the held
// signals in (output.temporary.letSignalsIn()).
OutputClosed closeOutputFile(OutputFile& output, bool complete);

}  // namespace rostrix
