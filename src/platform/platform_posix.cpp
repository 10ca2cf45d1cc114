// The platform interface on POSIX systems (Linux, and Emscripten's file
// system in the browser).
#include "platform/platform.h"
#include "platform/system_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) return path;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::FILE* createBeside(const std::string& target, bool binary, std::string* path) {
    struct stat status;
    if (stat(target.c_str(), &status) != 0) return nullptr;
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A hidden name that says whose it is, should it ever be left behind.
    // mkstemp fills in the armed name itself, so the file never exists
    // unarmed.
    char* name = armRemoval(directory + "." + base + ".rostrix-XXXXXX");
    if (name == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    const int fd = mkstemp(name);
    if (fd == -1) {
        const int error = errno;
        disarmRemoval();
        errno = error;
        return nullptr;
    }
    // The owner first: a change of owner may clear the set-user-ID and
    // set-group-ID bits that fchmod then puts back. Only root may give the
    // file away; anyone may give it a group they belong to. Where neither is
    // allowed the file stays the user's own, as any file they make.
    if (fchown(fd, status.st_uid, status.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0) {
        errno = 0;
    }
    std::FILE* stream = nullptr;
    if (fchmod(fd, status.st_mode & 07777) != 0 || (stream = fdopen(fd, binary ? "wb" : "w")) == nullptr) {
        const int error = errno;
        close(fd);
        unlink(name);
        disarmRemoval();
        errno = error;
        return nullptr;
    }
    *path = name;
    return stream;
}

int flushToDisk(std::FILE* stream) {
    errno = 0;
    if (std::fflush(stream) != 0) return errno != 0 ? errno : EIO;
    // A device or pipe that cannot be synced has nothing on a disk to lose.
    if (fsync(fileno(stream)) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

int replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction previousActions[kEndingSignalCount];

}  // namespace

void removeFileNow(const char* path) { unlink(path); }

void installEndingHandlers(void (*handler)(int)) {
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
        sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = handler;
        // No other ending signal may cut the removal short.
        sigemptyset(&action.sa_mask);
        for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
        sigaction(kEndingSignals[i], &action, nullptr);
    }
}

void restoreEndingHandlers() {
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) sigaction(kEndingSignals[i], &previousActions[i], nullptr);
}

// A terminal here is shared with the shell that started the tool, or belongs
// to a terminal emulator that decides itself when its window closes.
ConsoleUse currentConsoleUse() { return {0, isTerminal(stdin), isTerminal(stdout)}; }

}  // namespace rostrix::platform
