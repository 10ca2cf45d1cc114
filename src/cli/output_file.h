// The output named by -o. An existing file keeps its content until the run
// has complete new content for it: that content is written to a new file
// beside it, which takes its place only once it is whole and on the disk. A
// run that gives up, fails to write or is interrupted leaves it as it was.
// Where a file cannot be replaced that way (a device, a pipe, a directory
// the tool may not write in), the content is written to it directly.
#pragma once

#include <cstdio>
#include <string>

namespace rostrix {

struct OutputFile {
    std::FILE* stream = nullptr;
    std::string replaced;   // the file the content will replace; empty when written directly
    std::string temporary;  // where the content is written until then
};

// Opens the output at `path` for writing ("wb" when `binary`, else "w"). A
// missing file is created empty at once. false, with errno set, when the
// path cannot be opened for writing.
bool openOutputFile(const char* path, bool binary, OutputFile& output);

// Finishes the output. When `complete`, its content is flushed to the disk
// and takes the place of the old file; otherwise the new content is thrown
// away and the old file stays. 0, or the error number of the step that
// failed (the old file then stays too).
int closeOutputFile(OutputFile& output, bool complete);

}  // namespace rostrix
