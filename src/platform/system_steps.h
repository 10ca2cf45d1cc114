// Inside the platform module: the steps of a TemporaryFile that each system
// does its own way, and the removal bookkeeping they share
// (temporary_file.cpp).
#pragma once

#include <cstdio>
#include <string>

namespace rostrix::platform {

// Arms the removal of the file named `name` should the process end early,
// before that file exists: the name is copied into a buffer that the exit
// hook and the signal handler read, which is returned so that a system may
// fill in a name pattern there as it creates the file (mkstemp). Null, with
// nothing armed, when memory runs out.
char* armRemoval(const std::string& name);

// Disarms it: from now on the file is the caller's to keep or remove.
void disarmRemoval();

// Creates a new file, empty, beside the regular file `target`, with the
// target's permission bits and (where allowed) owner and group, open for
// writing; arms its removal first, and leaves it armed when it returns the
// stream. Its name goes to *path. Null, with errno set and nothing armed or
// left, on failure.
std::FILE* createBeside(const std::string& target, bool binary, std::string* path);

// Flushes the stream and asks the system to put its data on the disk: 0, or
// an error number.
int flushToDisk(std::FILE* stream);

// Puts the closed file `from` in place of `to` in one step, keeping what the
// system keeps of `to` beside its content: 0, or an error number.
int replaceFile(const std::string& from, const std::string& to);

// Removes a file, from a signal handler or an exit hook too: nothing but the
// system's own call.
void removeFileNow(const char* path);

// Sends the signals that end the process early (interrupt, termination, and
// what else the system has) to `handler`, remembering how they were handled;
// a signal the process ignores stays ignored.
void installEndingHandlers(void (*handler)(int));

// Puts back what installEndingHandlers found.
void restoreEndingHandlers();

}  // namespace rostrix::platform
