// What differs between the systems rostrix runs on, behind one interface:
// binary mode for the standard streams, terminal detection, reserving the
// standard descriptors, opening files by name in the encoding the run uses,
// telling files apart, the temporary file that
// replaces an output only once its new content is complete, and whether the
// tool has a console window of its own. One source file per system
// implements it (with temporary_file.cpp and console.cpp, shared by all); the
// build picks the file, and no other code tests the system.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace rostrix::platform {

// Fills each standard descriptor (input, output, error) that is closed at
// start with the null device opened the other way round (input for writing
// only, output and error for reading only), so that no file the tool opens
// later can take its place and every use of the closed stream still fails
// (EBADF), as it would have. Called once, first thing, by main.
void reserveStandardDescriptors();

// Switches the run to UTF-8 text, asked for by -u before the options are
// read (main calls it). On Windows the arguments are taken again from the
// wide command line, as UTF-8 (*argc and *argv are replaced by strings that
// live to the end of the process), every path is opened as UTF-8 from then
// on, whatever the system's ANSI code page, and a console that standard
// output or error writes to shows UTF-8 until the process ends (its code page
// is restored then). Elsewhere arguments and paths are the system's bytes
// already, and nothing changes.
void useUtf8Text(int* argc, char*** argv);

// Switches the run's messages to UTF-8 text, asked for by --json without -u
// (main calls it): on Windows a message shows a path of the ANSI code page
// as UTF-8, and a console shows UTF-8 until the process ends. Arguments and
// paths stay as they are. Elsewhere nothing changes.
void useUtf8Messages();

// Whether paths are taken as UTF-8 (on Windows, after useUtf8Text) rather
// than in the system's own encoding. Set apart so that tests can switch it.
bool utf8Paths();
void setUtf8Paths(bool on);

// The paths named inside a script that says it is UTF-8 text (by -u, or by
// its byte order mark) are UTF-8, whatever the command line's are: while one
// of these lives, and `on`, paths are taken as UTF-8 (on Windows through the
// wide calls, so that a UTF-8 script's file names open on any Windows
// language); afterwards they are taken as before. Elsewhere paths are bytes
// either way.
class Utf8PathsWhile {
public:
    explicit Utf8PathsWhile(bool on) : previous_(utf8Paths()) {
        if (on) setUtf8Paths(true);
    }
    ~Utf8PathsWhile() { setUtf8Paths(previous_); }
    Utf8PathsWhile(const Utf8PathsWhile&) = delete;
    Utf8PathsWhile& operator=(const Utf8PathsWhile&) = delete;

private:
    bool previous_;
};

// A path as a message shows it, in the encoding of the run's other text. On
// Windows without -u and --json that is the ANSI code page, which the
// console shows: a UTF-8 path from a script is written in it, '?' for each
// character the code page lacks; with --json alone a path of the code page
// is written as UTF-8. Otherwise (with -u, and for every path elsewhere) the
// path as it stands.
std::string shownPath(const char* path);

// std::fopen for a path named by the user (a save, a script, an output), in
// the encoding paths are in: on Windows through the wide calls when paths
// are UTF-8, so that any file name opens on any Windows language.
std::FILE* openFile(const char* path, const char* mode);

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

// Whether `path` names the very file open as `stream` (the same file on the
// same device, however either was reached); false when either cannot be
// examined.
bool sameFile(const char* path, std::FILE* stream);

// Whether the paths `a` and `b` name the very same file (on the same device,
// however either is spelled or linked: another name, a symbolic or hard link,
// and on Windows another case or a short name); false when either names
// nothing or cannot be examined.
bool sameFile(const char* a, const char* b);

// The file a path finally names once every symbolic link is followed, so that
// a link's target is replaced and the link stays; the path itself when it
// cannot be resolved.
std::string resolveLinks(const char* path);

// Whether the existing file at `path` may be written over as it stands:
// asked of the system's permissions, without opening or making anything at
// that name (another run may be about to put its own file there). false, with
// errno set as opening it for writing would set it, when it may not.
bool canWriteExisting(const char* path);

// How putting complete content in its target's place failed.
enum class ReplaceFailure {
    None,           // it did not fail, or the content itself was not whole
    Untouched,      // the target stays as it was
    WrittenInPart,  // writing over the target in place failed part-way
};

// New content for a target file (one that exists, or one to be made), which
// takes the target's place only once it is whole. It is written to a new file
// beside the target; where no such file can be made and the target exists, to
// a file in the system's folder for temporary files instead, whose content is
// then written over the target in place. From before a file exists until it
// ends, it is removed if the process ends early: by std::exit, or by a signal
// that ends the process. While the target is being replaced or written over,
// those signals (on Windows, the console's Ctrl+C, close, logoff and shutdown
// too) wait until it is whole, so that none cuts it short. It ends in exactly
// one of two ways, commit or abandon (the destructor abandons). One at a time
// in a process.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { abandon(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file, empty, open for writing ("wb" when `binary`, else
    // "w"): beside the target, with the target's permission bits and, where
    // the system lets the tool set them, its owner and group (a new target's
    // file gets what any new file gets in that folder); else, for a target
    // that exists, in the folder for temporary files. false, with errno set
    // (why no file could be made beside the target), when neither can be
    // made: a missing target could not be made either.
    bool create(const std::string& target, bool binary);

    // Whether it has been created and not yet ended.
    bool active() const { return stream_ != nullptr; }
    std::FILE* stream() const { return stream_; }

    // Puts the content on the disk, closes the file and puts the content in
    // the target's place: by putting the file beside it in its place, or,
    // where that is refused or the content lies elsewhere, by writing it over
    // the target in place. 0; else an error number, with *failure saying how
    // far putting it in place went (None when the content itself was not
    // whole: the target is then untouched too). The file is gone afterwards,
    // but where writing over the target failed part-way (WrittenInPart): it
    // then holds the only whole copy of the content and is kept, keptCopy()
    // names it, and the ending signals stay held until letSignalsIn(), so that
    // the caller can say where the content is before an interrupt ends the run.
    int commit(ReplaceFailure* failure);

    // The file kept by a commit that wrote over the target in part, as a
    // message shows a path; empty otherwise.
    const std::string& keptCopy() const { return kept_; }

    // Lets in the ending signals that a commit kept held.
    void letSignalsIn();

    // Closes the file and removes it; the target stays as it was.
    void abandon();

private:
    // Holds the ending signals until letSignalsIn.
    void holdSignals();
    // The closed file is removed (when `remove`) and no longer armed.
    void end(bool remove);

    std::FILE* stream_ = nullptr;
    std::string target_;
    std::string name_;    // the file's name, as the system's calls take it
    bool beside_ = false;  // the file lies beside the target, and may take its place
    bool holding_ = false;  // the ending signals are held: while the target is put in place, and for a kept copy
    std::string kept_;
};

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

// How a path is written where its bytes must stay readable as the system
// names them (the check line): the number of bytes, from `at`, of the one
// character of the path's encoding that starts there (2 for a two-byte
// character of the ANSI code page on Windows without -u; else 1), so that no
// byte of a character is escaped alone.
std::size_t pathCharacterLength(const char* at);

// Whether a path is text in the encoding of a script's names (Windows, where
// paths are in the ANSI code page, or UTF-8), rather than bytes handed to
// the system as they are (POSIX, where one folder may hold UTF-8 and
// Shift_JIS names side by side): only text tells a script's encoding.
bool pathsAreText();

// Whether a backslash in a path is the folder separator (Windows), to be
// written as it stands.
bool backslashSeparatesFolders();

// The exit status the process ends with for the run's `status` (0, 1, or -1
// for a run that could not start its task). On Windows the whole of main's
// return value is the exit code, and -1 would slip past cmd's `if errorlevel
// 1`: there it is 255, as a POSIX shell sees -1.
int processExitStatus(int status);

// Where a user of this system finds every format and message: the last line
// of --help.
const char* manualNote();

}  // namespace rostrix::platform
