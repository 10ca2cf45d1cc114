// The platform interface on Windows, through the C runtime where it has what
// is needed and the Win32 API where it has not. Paths are narrow strings in
// the system's ANSI code page, as the program receives them (code page 932,
// Shift_JIS, on a Japanese system).
#include "platform/platform.h"
#include "platform/system_steps.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace rostrix::platform {

namespace {

// The C runtime's error number for a Win32 error code, for the few the
// steps below can meet.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_UNABLE_TO_REMOVE_REPLACED:
        case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        default:
            return EIO;
    }
}

// Where the file name of `path` starts: after its last separator ('\\', '/',
// or the colon of a drive). The second byte of a double-byte character (0x5C
// in many Shift_JIS characters, such as "表") is no separator.
std::size_t nameStart(const std::string& path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(path[i]);
        if (IsDBCSLeadByte(byte) && i + 1 < path.size()) {
            ++i;
        } else if (byte == '\\' || byte == '/' || byte == ':') {
            start = i + 1;
        }
    }
    return start;
}

}  // namespace

void reserveStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // A descriptor the process started without has no system handle
        // (-1), or the runtime's mark for a missing one (-2).
        const intptr_t handle = _get_osfhandle(fd);
        if (handle != -1 && handle != -2) continue;
        // Opened the other way round, so reading a closed input or writing a
        // closed output still fails with EBADF.
        const int opened = _open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
        if (opened == -1) continue;
        if (opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}

void setBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool isTerminal(std::FILE* stream) {
    // _isatty says yes for every character device, the NUL device included;
    // only a console takes console modes.
    const int fd = _fileno(stream);
    if (!_isatty(fd)) return false;
    DWORD mode;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

FileKind fileKind(const char* path) {
    struct _stat64 status;
    if (_stat64(path, &status) != 0) return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    return (status.st_mode & _S_IFMT) == _S_IFREG ? FileKind::Regular : FileKind::Other;
}

namespace {

// Which file a handle is open on: its volume and its index there.
bool identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, info) != 0;
}

}  // namespace

bool sameFile(const char* path, std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) return false;
    BY_HANDLE_FILE_INFORMATION opened;
    if (!identify(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &opened)) return false;
    // No access asked and every sharing allowed: this disturbs no one who
    // holds the file.
    const HANDLE named = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = identify(named, &info);
    if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
    return known && info.dwVolumeSerialNumber == opened.dwVolumeSerialNumber &&
           info.nFileIndexHigh == opened.nFileIndexHigh && info.nFileIndexLow == opened.nFileIndexLow;
}

// The path as given: replacing a file by renaming on Windows replaces a
// symbolic link itself rather than its target, and links are rare there
// (making one takes special rights), so they are not followed.
std::string resolveLinks(const char* path) { return path; }

std::FILE* createBeside(const std::string& target, bool binary, std::string* path) {
    const DWORD targetAttributes = GetFileAttributesA(target.c_str());
    if (targetAttributes == INVALID_FILE_ATTRIBUTES) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    // Windows has one permission bit, read-only, and the target passed the
    // check for writing. Replacing keeps the target's attributes, owner and
    // access list; these are for a target that is gone by then.
    const DWORD attributes =
        (targetAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) | FILE_ATTRIBUTE_NORMAL;
    const std::size_t start = nameStart(target);
    const std::string prefix = target.substr(0, start) + "." + target.substr(start) + ".rostrix-";
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%lx%x", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned>(GetTickCount()) + ++counter * 7919u);
        const std::string name = prefix + suffix;
        // Armed before the file exists, and disarmed again should the name
        // be taken: it holds this process's number and the time, so such a
        // file is one that an earlier run left behind.
        if (armRemoval(name) == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
        // Shared for deletion, so that the file can be removed while still
        // open when the process ends early.
        const HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, attributes, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            disarmRemoval();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            errno = errnoOf(error);
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | (binary ? _O_BINARY : _O_TEXT));
        if (fd == -1) {
            const int error = errno;
            CloseHandle(handle);
            DeleteFileA(name.c_str());
            disarmRemoval();
            errno = error;
            return nullptr;
        }
        std::FILE* stream = _fdopen(fd, binary ? "wb" : "w");
        if (stream == nullptr) {
            const int error = errno;
            _close(fd);
            DeleteFileA(name.c_str());
            disarmRemoval();
            errno = error;
            return nullptr;
        }
        *path = name;
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

int flushToDisk(std::FILE* stream) {
    errno = 0;
    if (std::fflush(stream) != 0) return errno != 0 ? errno : EIO;
    // A device has nothing on a disk to lose.
    if (_commit(_fileno(stream)) != 0 && errno != EBADF && errno != EINVAL) return errno;
    return 0;
}

namespace {

// A path in the system's ANSI code page as the full wide path that the wide
// calls take (ReplaceFileW takes no relative path under Wine).
std::wstring widen(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    const DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (fullLength == 0) {
        wide.resize(static_cast<std::size_t>(length - 1));
        return wide;
    }
    std::wstring full(fullLength, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), fullLength, full.data(), nullptr);
    full.resize(written < fullLength ? written : fullLength - 1);
    return full;
}

// Whether a failed replace may be only another program holding the file for
// a while (the game, a virus scanner, an indexer).
bool heldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

#ifndef REPLACEFILE_IGNORE_ACL_ERRORS
#define REPLACEFILE_IGNORE_ACL_ERRORS 0x00000004
#endif

}  // namespace

int replaceFile(const std::string& from, const std::string& to) {
    const std::wstring source = widen(from);
    const std::wstring target = widen(to);
    // About two seconds in all for another program to let the file go.
    constexpr int kAttempts = 21;
    constexpr DWORD kPause = 100;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) Sleep(kPause);
        // ReplaceFileW keeps the target's access list, attributes and
        // creation time, which a rename would lose.
        if (ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
            return 0;
        }
        error = GetLastError();
        // A target that is gone (taken away meanwhile, or removed by a
        // replace that failed half-way) has nothing left to keep: the new
        // content is moved to its name, so that it is never lost.
        if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetFileAttributesW(source.c_str()) != INVALID_FILE_ATTRIBUTES) {
            if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
            error = GetLastError();
        }
        if (!heldByAnother(error)) break;
    }
    return errnoOf(error);
}

namespace {

// Ctrl+C, Ctrl+Break and a request to terminate.
constexpr int kEndingSignals[] = {SIGINT, SIGBREAK, SIGTERM};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
void (*previousHandlers[kEndingSignalCount])(int);

}  // namespace

// The file may still be open; it goes once its last handle closes.
void removeFileNow(const char* path) { DeleteFileA(path); }

void installEndingHandlers(void (*handler)(int)) {
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
        previousHandlers[i] = std::signal(kEndingSignals[i], handler);
        if (previousHandlers[i] == SIG_IGN) std::signal(kEndingSignals[i], SIG_IGN);
    }
}

void restoreEndingHandlers() {
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
        if (previousHandlers[i] != SIG_ERR) std::signal(kEndingSignals[i], previousHandlers[i]);
    }
}

ConsoleUse currentConsoleUse() {
    // The count is returned even when the list is too short to hold every
    // process; 0 when the process has no console.
    DWORD list[2];
    const DWORD processes = GetConsoleProcessList(list, 2);
    return {static_cast<unsigned>(processes), isTerminal(stdin), isTerminal(stdout)};
}

}  // namespace rostrix::platform
