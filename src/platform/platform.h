// What differs between the systems rostrix runs on, behind one interface:
// binary mode for the standard streams, terminal detection, reserving the
// standard descriptors, the steps that replace an output file only once its
// new content is complete, and whether the tool has a console window of its
// own. One source file per system implements it (with
// early_removal.cpp, shared by all); the build picks the file, and no other
// code tests the system.
#pragma once

#include <cstdio>
#include <string>

namespace rostrix::platform {

// Opens the null device on each of the standard descriptors (input, output,
// error) that is closed at start, so that no file the tool opens later can
// take its place. Called once, first thing, by main.
void reserveStandardDescriptors();

// Puts a standard stream into binary mode, so that the bytes of a save file
// or a script pass through unchanged. Nothing to do where text and binary
// streams are the same.
void setBinaryMode(std::FILE* stream);

// Whether the stream is connected to a terminal.
bool isTerminal(std::FILE* stream);

// What a path names, following symbolic links.
enum class FileKind {
    Missing,  // nothing there (yet)
    Regular,  // a regular file, which can be replaced by renaming
    Other,    // a directory, device, pipe, or a path that cannot be examined
};
FileKind fileKind(const char* path);

// The file a path finally names once every symbolic link is followed, so that
// a link's target is replaced and the link stays; the path itself when it
// cannot be resolved.
std::string resolveLinks(const char* path);

// Creates a new, empty file in the same directory as the regular file
// `target`, with the target's permission bits, opened for writing ("wb" when
// `binary`, else "w"); its name goes to *tempPath. Null, with errno set, when
// the directory cannot take a new file.
std::FILE* createFileBeside(const std::string& target, bool binary, std::string* tempPath);

// Flushes the stream and asks the system to put its data on the disk: 0, or
// an error number.
int flushToDisk(std::FILE* stream);

// Puts the file at `from` in place of `to` in one step: 0, or an error number.
int replaceFile(const std::string& from, const std::string& to);

// While a path is set here, the file it names is removed if the process ends
// early: by std::exit, or by an interrupt or termination signal. An empty
// path disarms it.
void removeIfEndedEarly(const std::string& path);

// How the tool shares the console it runs in.
struct ConsoleUse {
    unsigned processes;    // processes attached to the console; 0 without one
    bool inputIsConsole;   // standard input reads from the console
    bool outputIsConsole;  // standard output writes to it
};

// The console use of this process now: on Windows, what the console says;
// elsewhere, where no console window belongs to one process, no processes.
ConsoleUse currentConsoleUse();

// Whether the console window opened for this process alone and will close the
// moment it ends, as when rostrix.exe is double-clicked in Explorer: the tool
// is the only process on the console, and neither standard input nor output
// is redirected. Started from cmd, a script or another program, it shares the
// console, has none, or has a stream redirected.
bool consoleClosesOnExit(const ConsoleUse& use);

}  // namespace rostrix::platform
