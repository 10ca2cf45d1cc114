#include "cli/output_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/write_errors.h"

namespace rostrix {

namespace {

// Opens the output without emptying it, which fails wherever opening it for
// writing would fail, with the same error. Only for a file that exists: it
// would create a missing one.
bool checkWritable(const char* path, bool binary) {
    std::FILE* probe = platform::openFile(path, binary ? "ab" : "a");
    if (probe == nullptr) return false;
    std::fclose(probe);
    return true;
}

// Whether a file at `path` (regular, or nothing yet) could be written.
bool checkOutputPath(const std::string& path, platform::FileKind kind, bool binary) {
    return kind == platform::FileKind::Regular ? checkWritable(path.c_str(), binary) : platform::canCreate(path.c_str());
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
    const platform::FileKind kind = platform::fileKind(path);
    if (kind != platform::FileKind::Other && !platform::sameFile(path, streams.err)) {
        // A link's target is written, and the link stays.
        const std::string target = platform::resolveLinks(path);
        if (!checkOutputPath(target, kind, binary) || !output.temporary.create(target, binary)) return false;
        output.stream = output.temporary.stream();
        return true;
    }
    // Not a regular file, or standard error's: written directly.
    output.stream = platform::openFile(path, binary ? "wb" : "w");
    return output.stream != nullptr;
}

OutputClosed closeOutputFile(OutputFile& output, bool complete) {
    OutputClosed closed;
    std::FILE* stream = output.stream;
    if (output.temporary.active()) {
        closed.error = firstWriteError(stream);
        if (!complete && closed.error == 0) closed.error = lostOutputError(stream);
        if (complete && closed.error == 0) {
            closed.error = output.temporary.commit(&closed.replace);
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
