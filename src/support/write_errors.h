// The first failed write to each stream. A failed write leaves the stream
// with only its error flag, and stdio's later flush or close may name another
// reason, or none; the closing message must name the reason of the write
// that lost the output (a full disk, not a later input/output error).
#pragma once

#include <cstdio>

namespace rostrix {

// Called right after a write to `stream`, with errno as that write left it:
// when it failed, and it is the stream's first failure, its error number is
// kept. Returns `succeeded`.
bool noteWrite(std::FILE* stream, bool succeeded);

// The error number of the first failed write to `stream` since it was last
// forgotten: 0 when none failed.
int firstWriteError(std::FILE* stream);

// Flushes `stream` and says why output on it was lost: the error of its
// first failed write, else of a flush that fails now, else EIO when its
// error flag is set; 0 when nothing was lost.
int lostOutputError(std::FILE* stream);

// Forgets what was kept for `stream` (it is being closed, and a later stream
// may get its address); null forgets every stream.
void forgetWriteErrors(std::FILE* stream);

}  // namespace rostrix
