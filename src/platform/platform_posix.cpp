// The platform interface on POSIX systems (Linux, and Emscripten's file
// system in the browser).
#include "platform/platform.h"
#include "platform/ending_signals.h"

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
        // The lowest free descriptor is the one just found closed.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != fd) close(opened);
    }
}

void setBinaryMode(std::FILE*) {}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

namespace {

// Whether `path` names a standard stream or another open descriptor
// (/dev/stdout, /dev/fd/1, /proc/self/fd/1): that is written where the
// descriptor points, never replaced, even when it leads to a regular file.
bool namesADescriptor(const char* path) {
    std::string hop = path;
    for (int links = 0; links < 40; ++links) {
        if (hop.rfind("/dev/", 0) == 0 || hop.rfind("/proc/", 0) == 0) return true;
        char target[4096];
        const ssize_t length = readlink(hop.c_str(), target, sizeof target - 1);
        if (length <= 0) return false;
        target[length] = '\0';
        if (target[0] == '/') {
            hop = target;
        } else {
            const std::size_t slash = hop.rfind('/');
            hop = (slash == std::string::npos ? std::string() : hop.substr(0, slash + 1)) + target;
        }
    }
    return false;
}

}  // namespace

FileKind fileKind(const char* path) {
    if (namesADescriptor(path)) return FileKind::Other;
    struct stat status;
    if (stat(path, &status) != 0) return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    return S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Other;
}

std::string resolveLinks(const char* path) {
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) return path;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::FILE* createFileBeside(const std::string& target, bool binary, std::string* tempPath) {
    struct stat status;
    if (stat(target.c_str(), &status) != 0) return nullptr;
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A hidden name that says whose it is, should it ever be left behind.
    std::string name = directory + "." + base + ".rostrix-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd == -1) return nullptr;
    std::FILE* stream = nullptr;
    if (fchmod(fd, status.st_mode & 07777) != 0 || (stream = fdopen(fd, binary ? "wb" : "w")) == nullptr) {
        const int error = errno;
        close(fd);
        unlink(name.c_str());
        errno = error;
        return nullptr;
    }
    *tempPath = name;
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

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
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
        sigemptyset(&action.sa_mask);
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
