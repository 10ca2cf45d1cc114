#include "cli/output_file.h"

#include <cerrno>
#include <cstdio>

#include "support/write_errors.h"

namespace rostrix {

namespace {

// Opens the output without emptying it, which creates a missing file and
// fails wherever opening it for writing would fail, with the same error.
bool checkWritable(const char* path, bool binary) {
    std::FILE* probe = std::fopen(path, binary ? "ab" : "a");
    if (probe == nullptr) return false;
    std::fclose(probe);
    return true;
}

}  // namespace

bool openOutputFile(const char* path, bool binary, const StandardStreams& streams, OutputFile& output) {
    output.stream = nullptr;
    // Standard output's own file, however it is named: written through that
    // redirection, as without -o (>> still appends, a later command still
    // writes after it).
    if (platform::sameFile(path, streams.out)) {
        if (binary) platform::setBinaryMode(streams.out);
        output.stream = streams.out;
        return true;
    }
    // Standard error's file is the user's redirection too: never replaced.
    if (platform::fileKind(path) != platform::FileKind::Other && !platform::sameFile(path, streams.err)) {
        if (!checkWritable(path, binary)) return false;
        if (output.temporary.create(platform::resolveLinks(path), binary)) {
            output.stream = output.temporary.stream();
            return true;
        }
    }
    // Not a regular file, or its directory takes no new file: write to it
    // directly.
    output.stream = std::fopen(path, binary ? "wb" : "w");
    return output.stream != nullptr;
}

OutputClosed closeOutputFile(OutputFile& output, bool complete) {
    OutputClosed closed;
    std::FILE* stream = output.stream;
    if (output.temporary.active()) {
        closed.error = firstWriteError(stream);
        if (!complete && closed.error == 0) closed.error = lostOutputError(stream);
        if (complete && closed.error == 0) {
            closed.error = output.temporary.commit(&closed.notReplaced);
        } else {
            output.temporary.abandon();
        }
    } else {
        closed.error = lostOutputError(stream);
        errno = 0;
        if (std::fclose(stream) != 0 && closed.error == 0) closed.error = errno != 0 ? errno : EIO;
    }
    forgetWriteErrors(stream);
    output.stream = nullptr;
    return closed;
}

}  // namespace rostrix
