/*
 * Keeps the error number of the first failed write to each stream in an eight-slot table.
 * noteWrite fills a free slot, firstWriteError and lostOutputError read it, and forgetWriteErrors
 * empties it. A stream that fails while every slot holds another stream is not kept.
 */
#include "support/write_errors.h"

#include <cerrno>

namespace rostrix {

namespace {

// A run writes to at most its standard output, its standard error and one
// output file; a few more places cost nothing.
struct Failure {
    std::FILE* stream;
    int error;
};
Failure failures[8];

}  // namespace

bool noteWrite(std::FILE* stream, bool succeeded) {
    if (succeeded || stream == nullptr) return succeeded;
    // EIO stands in when the write left errno at 0, so a kept error is never the 0 that means
    // none.
    const int error = errno != 0 ? errno : EIO;
    Failure* free = nullptr;
    for (Failure& failure : failures) {
        if (failure.stream == stream) return succeeded;
        if (failure.stream == nullptr && free == nullptr) free = &failure;
    }
    if (free != nullptr) *free = {stream, error};
    return succeeded;
}

int firstWriteError(std::FILE* stream) {
    for (const Failure& failure : failures) {
        if (failure.stream == stream && stream != nullptr) return failure.error;
    }
    return 0;
}

int lostOutputError(std::FILE* stream) {
    // Cleared so that only this flush can set it.
    errno = 0;
    const bool flushed = std::fflush(stream) == 0;
    const int flushFailure = errno != 0 ? errno : EIO;
    if (const int first = firstWriteError(stream); first != 0) return first;
    if (!flushed) return flushFailure;
    return std::ferror(stream) ? EIO : 0;
}

void forgetWriteErrors(std::FILE* stream) {
    for (Failure& failure : failures) {
        if (stream == nullptr || failure.stream == stream) failure = {nullptr, 0};
    }
}

}  // namespace rostrix
