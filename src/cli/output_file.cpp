#include "cli/output_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/write_errors.h"

namespace rostrix {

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
        // An existing file is checked as writing over it would open it; a
        // missing one through its folder, where the file that waits for the
        // new content is made. Nothing is made or removed at its own name,
        // which another run may be about to fill.
        if (kind == platform::FileKind::Regular && !platform::canWriteExisting(target.c_str())) return false;
        if (!output.temporary.create(target, binary)) return false;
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
            closed.kept = output.temporary.keptCopy();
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
