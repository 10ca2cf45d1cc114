// Inside the platform module: the steps of a TemporaryFile that each system
// does its own way, and the removal bookkeeping they share
// (temporary_file.cpp). A temporary file's name is kept the way the
// system's own calls take it: the path on POSIX, the UTF-16 long form on
// Windows (its bytes in the std::string).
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

// Creates a new file, empty, beside `target` (a regular file, or nothing
// yet), open for reading and writing: with the target's permission bits and
// (where allowed) owner and group, or those any new file gets there. Its name
// is one no other run uses, and shortened where the whole would not fit the
// system's limits. Arms its removal first, and leaves it armed when it returns
// the stream. Its name goes to *name. Null, with errno set and nothing armed
// or left, on failure.
std::FILE* createBeside(const std::string& target, bool binary, std::string* name);

// Creates a new file, empty, open for reading and writing and readable by the
// user alone, in the system's folder for temporary files (TMPDIR, TEMP), armed
// as createBeside's is. Its name goes to *name. Null, with errno set and
// nothing armed or left, on failure.
std::FILE* createSpool(bool binary, std::string* name);

// A temporary file's name as a message shows a path.
std::string shownName(const std::string& name);

// Holds the signals and events that end the process early (they wait, and
// come once the last hold is let go) while a target is being replaced or
// written over. Holds nest.
void holdEndingSignals();
void releaseEndingSignals();

// Called first by the handlers of ending signals and events: where they run
// on a thread of their own (Windows), waits until no other thread holds them.
void waitOutHeldSignals();

// Flushes the stream and asks the system to put its data on the disk: 0, or
// an error number.
int flushToDisk(std::FILE* stream);

// Keeps the file open as `stream` once it is closed: on Windows, where it was
// made to vanish when closed, that mark is taken off. 0, or an error number.
int keepOnClose(std::FILE* stream);

// Puts the closed file named `from` in place of `to` in one step, keeping what
// the system keeps of `to` beside its content, and makes the change durable:
// 0, or an error number.
int replaceFile(const std::string& from, const std::string& to);

// Opens the closed file named `name` for reading its bytes; null with errno
// set on failure.
std::FILE* openToRead(const std::string& name);

// Writes the whole content of the file open as `content` (flushed; read from
// its start, as bytes) over the file `target`, which is opened without being
// emptied and created if missing, then cut to that length and put on the
// disk. 0, or an error number with *touched telling whether any of the
// target's bytes may have changed.
int writeInPlace(std::FILE* content, const std::string& target, bool* touched);

// Removes the file named `name` (a temporary file's name, as above), from a
// signal handler or an exit hook too: nothing but the system's own call.
void removeFileNow(const char* name);

// Sends the signals that end the process early (interrupt, termination, and
// what else the system has) to `handler`, remembering how they were handled;
// a signal the process ignores, or handles itself (a program that runs the
// tool in-process), stays as it was. Where the system ends a process
// in other ways that can still be heard (the console window closed, logoff,
// shutdown on Windows), `cleanup` is called then.
void installEndingHandlers(void (*handler)(int), void (*cleanup)());

// Puts back what installEndingHandlers found.
void restoreEndingHandlers();

}  // namespace rostrix::platform
