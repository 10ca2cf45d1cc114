// The platform interface on POSIX systems (Linux, and Emscripten's file
// system in the browser).
#include "platform/platform.h"
#include "platform/system_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace rostrix::platform {

void reserveStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the one just found closed. Opened the
        // other way round, so reading a closed input or writing a closed
        // output still fails with EBADF.
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened != -1 && opened != fd) close(opened);
    }
}

namespace {

bool pathsAreUtf8 = false;

}  // namespace

// Arguments and paths are bytes, handed to the system as they are: a UTF-8
// terminal gives UTF-8 names already.
void useUtf8Text(int*, char***) { pathsAreUtf8 = true; }
void useUtf8Messages() {}

bool utf8Paths() { return pathsAreUtf8; }
void setUtf8Paths(bool on) { pathsAreUtf8 = on; }

std::string shownPath(const char* path) { return path; }

std::FILE* openFile(const char* path, const char* mode) { return std::fopen(path, mode); }

void setBinaryMode(std::FILE*) {}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

FileKind fileKind(const char* path) {
    struct stat status;
    if (stat(path, &status) != 0) return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    return S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Other;
}

bool sameFile(const char* path, std::FILE* stream) {
    const int fd = fileno(stream);
    struct stat named;
    struct stat opened;
    if (fd == -1 || stat(path, &named) != 0 || fstat(fd, &opened) != 0) return false;
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool sameFile(const char* a, const char* b) {
    struct stat first;
    struct stat second;
    if (stat(a, &first) != 0 || stat(b, &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string resolveLinks(const char* path) {
    // Only the links at the end of the path are followed: the folders on the
    // way stay as they were named, so that a path the user may reach is never
    // made into one through folders they may not.
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(current.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return path;
        link.resize(static_cast<std::size_t>(length));
        const std::size_t slash = current.rfind('/');
        current = link[0] == '/' || slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
    }
    return path;
}

namespace {

// The signals whose default action ends the process (SIGKILL and SIGSTOP
// aside, which no process can catch), but for those that tell of a fault in
// the program itself (SIGSEGV, SIGABRT and the like).
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGXFSZ,   SIGPIPE,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction previousActions[kEndingSignalCount];

void fillEndingSignals(sigset_t* set) {
    sigemptyset(set);
    for (const int signal : kEndingSignals) sigaddset(set, signal);
}

// The folder part of a path, with its final slash; empty for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Asks the system to put the folder's list of names on the disk, so that a
// name just given to a file is not lost with a crash. Where the folder cannot
// be opened or synced the file is in place all the same.
void syncFolderOf(const std::string& path) {
    const std::string folder = folderOf(path);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY);
    if (fd == -1) return;
    fsync(fd);
    close(fd);
}

// The longest a file name may be in `folder`, and a path anywhere.
std::size_t longestName(const std::string& folder) {
    errno = 0;
    const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}
constexpr std::size_t kLongestPath = PATH_MAX - 1;

constexpr char kMark[] = ".rostrix-";
constexpr std::size_t kSuffixLength = 6;
constexpr std::size_t kMarkLength = sizeof kMark - 1 + kSuffixLength;

// The start of the name of a new file beside `target`: ".NAME.rostrix-",
// hidden, saying whose it is should it ever be left behind, and completed by
// a suffix of kSuffixLength characters; NAME is cut short where the whole
// would be too long a name or path, down to ".rostrix-" alone. A cut falls
// between the characters of a UTF-8 name.
std::string besidePrefix(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string base = target.substr(folder.size());
    std::size_t room = base.size();
    const std::size_t nameRoom = longestName(folder);
    room = nameRoom > kMarkLength + 1 ? std::min(room, nameRoom - kMarkLength - 1) : 0;
    const std::size_t used = folder.size() + kMarkLength + 1;
    room = kLongestPath > used ? std::min(room, kLongestPath - used) : 0;
    while (room > 0 && room < base.size() && (static_cast<unsigned char>(base[room]) & 0xC0) == 0x80) --room;
    if (room == 0) return folder + kMark;
    return folder + "." + base.substr(0, room) + kMark;
}

// A suffix of kSuffixLength letters and digits that no other run is likely to
// draw at the same moment: drawn from a generator seeded with this process's
// number and the clock.
std::string uniqueSuffix() {
    static std::uint64_t state = 0;
    if (state == 0) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        state = (static_cast<std::uint64_t>(getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                (static_cast<std::uint64_t>(now.tv_sec) << 24) ^ 1;
    }
    state = state * 6364136223846793005u + 1442695040888963407u;
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t bits = state >> 11;
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
        suffix += kCharacters[bits % (sizeof kCharacters - 1)];
        bits /= sizeof kCharacters - 1;
    }
    return suffix;
}

// Makes a new file named `prefix` and a unique suffix, with the permission
// bits `mode` as the system applies them to a new file there (the umask, a
// folder's default access list), open for reading and writing, its removal
// armed: the descriptor, with its name in *name; -1 with errno set and
// nothing armed or left on failure.
int createUnique(const std::string& prefix, mode_t mode, std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + uniqueSuffix();
        // No ending signal between arming the name and making the file: its
        // handler would remove a file of that name that another run made.
        holdEndingSignals();
        if (armRemoval(candidate) == nullptr) {
            releaseEndingSignals();
            errno = ENOMEM;
            return -1;
        }
        const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        const int error = errno;
        if (fd == -1) disarmRemoval();
        releaseEndingSignals();
        if (fd != -1) {
            *name = candidate;
            return fd;
        }
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// Closes and removes a file createUnique made, and disarms its removal;
// errno stays as it was.
void discardUnique(int fd, const std::string& made) {
    const int error = errno;
    close(fd);
    unlink(made.c_str());
    disarmRemoval();
    errno = error;
}

// The stream over a descriptor createUnique made, its name in *name; null,
// with errno set and the file discarded, on failure.
std::FILE* streamOver(int fd, bool binary, const std::string& made, std::string* name) {
    std::FILE* stream = fdopen(fd, binary ? "w+b" : "w+");
    if (stream == nullptr) {
        discardUnique(fd, made);
        return nullptr;
    }
    *name = made;
    return stream;
}

}  // namespace

bool canWriteExisting(const char* path) { return access(path, W_OK) == 0; }

std::FILE* createBeside(const std::string& target, bool binary, std::string* name) {
    struct stat status;
    const bool exists = stat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) return nullptr;
    // A new output's file gets what any new file gets in that folder, as it
    // becomes that file; one that is to replace a file is the user's alone
    // until it has that file's owner and bits.
    std::string made;
    const int fd = createUnique(besidePrefix(target), exists ? 0600 : 0666, &made);
    if (fd == -1) return nullptr;
    if (exists) {
        // The owner first: a change of owner may clear the set-user-ID and
        // set-group-ID bits that fchmod then puts back. Only root may give
        // the file away; anyone may give it a group they belong to. Where
        // neither is allowed the file stays the user's own, as any file they
        // make.
        if (fchown(fd, status.st_uid, status.st_gid) != 0 &&
            fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0) {
            errno = 0;
        }
        if (fchmod(fd, status.st_mode & 07777) != 0) {
            discardUnique(fd, made);
            return nullptr;
        }
    }
    return streamOver(fd, binary, made, name);
}

std::FILE* createSpool(bool binary, std::string* name) {
    const char* folder = std::getenv("TMPDIR");
    std::string prefix = folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
    if (prefix.back() != '/') prefix += '/';
    prefix += "rostrix-";
    std::string made;
    const int fd = createUnique(prefix, 0600, &made);
    return fd == -1 ? nullptr : streamOver(fd, binary, made, name);
}

std::string shownName(const std::string& name) { return name; }

int flushToDisk(std::FILE* stream) {
    errno = 0;
    if (std::fflush(stream) != 0) return errno != 0 ? errno : EIO;
    // A device or pipe that cannot be synced has nothing on a disk to lose.
    if (fsync(fileno(stream)) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

int keepOnClose(std::FILE*) { return 0; }

int replaceFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
    syncFolderOf(to);
    return 0;
}

std::FILE* openToRead(const std::string& name) { return std::fopen(name.c_str(), "rb"); }

int writeInPlace(std::FILE* content, const std::string& target, bool* touched) {
    *touched = false;
    struct stat status;
    const bool existed = stat(target.c_str(), &status) == 0;
    const int from = fileno(content);
    if (from == -1 || lseek(from, 0, SEEK_SET) == -1) return errno != 0 ? errno : EBADF;
    // An existing file is opened as it is (no O_CREAT, which a sticky
    // folder may refuse for another user's file); a missing one is made.
    const int to = existed ? open(target.c_str(), O_WRONLY | O_NOCTTY)
                           : open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
    if (to == -1) return errno;
    char buffer[16384];
    off_t length = 0;
    int error = 0;
    while (error == 0) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        for (ssize_t done = 0; done < got && error == 0;) {
            *touched = true;
            const ssize_t put = write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno != EINTR) error = errno;
            } else {
                done += put;
            }
        }
        length += got;
    }
    if (error == 0) {
        *touched = true;
        if (ftruncate(to, length) != 0) error = errno;
    }
    if (error == 0 && fsync(to) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    if (close(to) != 0 && error == 0) error = errno;
    if (!existed) {
        // A file that was not there before is there only whole.
        if (error != 0) {
            unlink(target.c_str());
            *touched = false;
        } else {
            syncFolderOf(target);
        }
    }
    return error;
}

void removeFileNow(const char* name) { unlink(name); }

namespace {

int holdDepth = 0;
sigset_t maskBeforeHold;

}  // namespace

void holdEndingSignals() {
    if (holdDepth++ > 0) return;
    sigset_t ending;
    fillEndingSignals(&ending);
    sigprocmask(SIG_BLOCK, &ending, &maskBeforeHold);
}

void releaseEndingSignals() {
    if (holdDepth == 0 || --holdDepth > 0) return;
    sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

// A handler runs on the thread that holds them, once they are let go.
void waitOutHeldSignals() {}

void installEndingHandlers(void (*handler)(int), void (*)()) {
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
        sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        // Only a signal that would end the process as it stands is taken: one
        // the process ignores stays ignored, and one a host of the tool handles
        // (a test driver's alarm) stays the host's.
        if (previousActions[i].sa_handler != SIG_DFL || (previousActions[i].sa_flags & SA_SIGINFO) != 0) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = handler;
        // No other ending signal may cut the removal short.
        fillEndingSignals(&action.sa_mask);
        sigaction(kEndingSignals[i], &action, nullptr);
    }
}

void restoreEndingHandlers() {
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) sigaction(kEndingSignals[i], &previousActions[i], nullptr);
}

// A terminal here is shared with the shell that started the tool, or belongs
// to a terminal emulator that decides itself when its window closes.
ConsoleUse currentConsoleUse() { return {0, isTerminal(stdin), isTerminal(stdout)}; }

// Paths are bytes; a backslash is a byte of a name like any other.
std::size_t pathCharacterLength(const char*) { return 1; }
bool backslashSeparatesFolders() { return false; }
bool pathsAreText() { return false; }

// The system takes the status modulo 256 already; the page sees main's own
// value.
int processExitStatus(int status) { return status; }

const char* manualNote() { return "The manual page (man rostrix) has every format and message.\n"; }

}  // namespace rostrix::platform
