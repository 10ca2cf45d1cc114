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
#include <csignal>
#include <cstdlib>
#include <cstring>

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

constexpr char kMark[] = ".rostrix-XXXXXX";
constexpr std::size_t kMarkLength = sizeof kMark - 1;

// The name of a new file beside `target`: ".NAME.rostrix-XXXXXX", hidden,
// saying whose it is should it ever be left behind; NAME is cut short where
// the whole would be too long a name or path, down to ".rostrix-XXXXXX"
// alone. A cut falls between the characters of a UTF-8 name.
std::string besideName(const std::string& target) {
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

}  // namespace

namespace {

// Makes the missing file `path` the ordinary way and removes it at once:
// whether it can be made, and the permission bits the system gives a new
// file there (0666 less the umask, as the system applies it).
bool probeNewFile(const char* path, mode_t* mode) {
    // No ending signal between making the file and removing it: it would be
    // left where there was none.
    sigset_t ending;
    sigset_t previous;
    fillEndingSignals(&ending);
    sigprocmask(SIG_BLOCK, &ending, &previous);
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
    const int error = errno;
    if (fd != -1) {
        struct stat status;
        if (mode != nullptr && fstat(fd, &status) == 0) *mode = status.st_mode & 07777;
        close(fd);
        unlink(path);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return fd != -1;
}

}  // namespace

bool canCreate(const char* path) { return probeNewFile(path, nullptr); }

std::FILE* createBeside(const std::string& target, bool binary, std::string* name) {
    struct stat status;
    const bool exists = stat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) return nullptr;
    // mkstemp fills in the armed name itself, so the file never exists
    // unarmed.
    char* armed = armRemoval(besideName(target));
    if (armed == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    const int fd = mkstemp(armed);
    if (fd == -1) {
        const int error = errno;
        disarmRemoval();
        errno = error;
        return nullptr;
    }
    int error = 0;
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
        if (fchmod(fd, status.st_mode & 07777) != 0) error = errno;
    } else {
        // What opening the missing target would have made (mkstemp makes
        // 0600). Asked of the system by making it, not reckoned from the
        // umask, which some systems report without applying it. Should the
        // target appear meanwhile, the file stays the user's alone.
        mode_t mode = 0600;
        probeNewFile(target.c_str(), &mode);
        if (fchmod(fd, mode) != 0) error = errno;
    }
    std::FILE* stream = error != 0 ? nullptr : fdopen(fd, binary ? "w+b" : "w+");
    if (stream == nullptr) {
        if (error == 0) error = errno;
        close(fd);
        unlink(armed);
        disarmRemoval();
        errno = error;
        return nullptr;
    }
    *name = armed;
    return stream;
}

std::FILE* createSpool(bool binary) {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
    if (pattern.back() != '/') pattern += '/';
    pattern += "rostrix-XXXXXX";
    // Armed only until its name is gone, at once.
    char* armed = armRemoval(pattern);
    if (armed == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    const int fd = mkstemp(armed);
    int error = errno;
    if (fd != -1) unlink(armed);
    disarmRemoval();
    if (fd == -1) {
        errno = error;
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, binary ? "w+b" : "w+");
    if (stream == nullptr) {
        error = errno;
        close(fd);
        errno = error;
    }
    return stream;
}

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

void installEndingHandlers(void (*handler)(int), void (*)()) {
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
        sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler == SIG_IGN) continue;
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

bool sameFile(const char* a, const char* b) {
    struct stat first;
    struct stat second;
    if (stat(a, &first) != 0 || stat(b, &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace rostrix::platform
