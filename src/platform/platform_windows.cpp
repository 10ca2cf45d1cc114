// The platform interface on Windows, through the C runtime where it has what
// is needed and the Win32 API where it has not. Paths are narrow strings in
// the system's ANSI code page, as the program receives them (code page 932,
// Shift_JIS, on a Japanese system); with -u they are UTF-8, taken from the
// wide command line, and reach the system through the wide calls, as do the
// paths inside a script that says it is UTF-8.
#include "platform/platform.h"
#include "platform/system_steps.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs: CommandLineToArgvW.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwchar>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

bool pathsAreUtf8 = false;

// Whether the run writes UTF-8 text (-u); without it every message is in the
// ANSI code page.
bool textIsUtf8 = false;

// A path as the wide calls take it, converted from the encoding paths are in
// (relative paths stay relative); false where it is not text in that
// encoding. The ANSI code page converts as the narrow calls themselves do.
bool toWide(const char* path, std::wstring* wide) {
    const UINT codePage = pathsAreUtf8 ? CP_UTF8 : CP_ACP;
    const DWORD flags = pathsAreUtf8 ? MB_ERR_INVALID_CHARS : 0;
    const int length = MultiByteToWideChar(codePage, flags, path, -1, nullptr, 0);
    if (length <= 0) return false;
    wide->assign(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, path, -1, wide->data(), length);
    wide->resize(static_cast<std::size_t>(length - 1));
    return true;
}

// A wide string as UTF-8.
std::string toUtf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(length - 1));
    return narrow;
}

// The console's output code page before the run made it UTF-8; 0 while it
// is untouched.
UINT previousConsoleCodePage = 0;

void restoreConsoleCodePage() {
    if (previousConsoleCodePage == 0) return;
    SetConsoleOutputCP(previousConsoleCodePage);
    previousConsoleCodePage = 0;
}

// Ctrl+C, Ctrl+Break or the window closing end the process without running
// the exit handlers: the user's console gets its code page back first. The
// event goes on to the next handler.
BOOL WINAPI restoreOnConsoleEvent(DWORD) {
    restoreConsoleCodePage();
    return FALSE;
}

}  // namespace

void useUtf8Text(int* argc, char*** argv) {
    // The C runtime's arguments are in the ANSI code page, where a name it
    // lacks arrives as '?': the wide command line has every name whole.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        static std::vector<std::string> texts;
        static std::vector<char*> pointers;
        texts.clear();
        for (int i = 0; i < count; ++i) texts.push_back(toUtf8(wide[i]));
        LocalFree(wide);
        pointers.clear();
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        *argc = count;
        *argv = pointers.data();
    }
    pathsAreUtf8 = true;
    useUtf8Messages();
}

void useUtf8Messages() {
    textIsUtf8 = true;
    // Names and messages are written as UTF-8: a console shows them so only
    // in its UTF-8 code page. The user's own comes back when the run ends.
    if ((isTerminal(stdout) || isTerminal(stderr)) && previousConsoleCodePage == 0) {
        const UINT current = GetConsoleOutputCP();
        if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
            previousConsoleCodePage = current;
            std::atexit(restoreConsoleCodePage);
            SetConsoleCtrlHandler(restoreOnConsoleEvent, TRUE);
        }
    }
}

bool utf8Paths() { return pathsAreUtf8; }
void setUtf8Paths(bool on) { pathsAreUtf8 = on; }

std::string shownPath(const char* path) {
    // A path is in the encoding of the messages already: the ANSI code page,
    // or UTF-8 with -u.
    if (pathsAreUtf8 == textIsUtf8) return path;
    if (textIsUtf8) {
        // An ANSI path in a UTF-8 message (--json without -u). Bytes that
        // make no character of the code page stay as they are, for the
        // message to mark.
        const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
        if (length <= 0) return path;
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length);
        return toUtf8(wide.c_str());
    }
    // A byte that is no UTF-8 reads as U+FFFD, and is shown as '?' below.
    const int length = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (length <= 0) return path;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), length);
    // No look-alike: a character the code page lacks is '?', never a letter
    // that would name another file.
    const int ansiLength =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (ansiLength <= 0) return path;
    std::string ansi(static_cast<std::size_t>(ansiLength), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, ansi.data(), ansiLength, nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(ansiLength - 1));
    return ansi;
}

std::FILE* openFile(const char* path, const char* mode) {
    // Without -u, the C runtime's own narrow open, as ever.
    if (!pathsAreUtf8) return std::fopen(path, mode);
    std::wstring widePath;
    std::wstring wideMode;
    if (!toWide(path, &widePath) || !toWide(mode, &wideMode)) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(widePath.c_str(), wideMode.c_str());
}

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
    std::wstring wide;
    if (!toWide(path, &wide)) return FileKind::Other;
    struct _stat64 status;
    if (_wstat64(wide.c_str(), &status) != 0) return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    return (status.st_mode & _S_IFMT) == _S_IFREG ? FileKind::Regular : FileKind::Other;
}

namespace {

// Which file a handle is open on: its volume and its index there.
bool identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, info) != 0;
}

// Which file `path` names: opened asking for no access and allowing every
// sharing, so that no one who holds the file is disturbed.
bool identifyPath(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    std::wstring wide;
    if (!toWide(path, &wide)) return false;
    const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool known = identify(handle, info);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return known;
}

// A file's volume and index stand for it whatever the path: another case, a
// short name, a hard or symbolic link all reach the same pair.
bool sameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool sameFile(const char* path, std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) return false;
    BY_HANDLE_FILE_INFORMATION opened;
    BY_HANDLE_FILE_INFORMATION named;
    return identify(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &opened) && identifyPath(path, &named) &&
           sameIdentity(named, opened);
}

bool sameFile(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return identifyPath(a, &first) && identifyPath(b, &second) && sameIdentity(first, second);
}

// The path as given: replacing a file by renaming on Windows replaces a
// symbolic link itself rather than its target, and links are rare there
// (making one takes special rights), so they are not followed.
std::string resolveLinks(const char* path) { return path; }

namespace {

// A path (in the ANSI code page, or UTF-8 with -u) as the full wide path
// that the wide calls take (ReplaceFileW takes no relative path under Wine);
// empty when it cannot be converted.
std::wstring widen(const std::string& path) {
    std::wstring wide;
    if (!toWide(path.c_str(), &wide) || wide.empty()) return std::wstring();
    const DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (fullLength == 0) return wide;
    std::wstring full(fullLength, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), fullLength, full.data(), nullptr);
    full.resize(written < fullLength ? written : fullLength - 1);
    return full;
}

// A full path in the form that passes MAX_PATH ("\\?\C:\...",
// "\\?\UNC\server\share\..."), where it is that long; else as it is.
std::wstring longForm(const std::wstring& full) {
    if (full.size() < MAX_PATH - 1 || full.rfind(L"\\\\?\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 2 && full[1] == L':') return L"\\\\?\\" + full;
    return full;
}

// A temporary file's name as the other steps keep it: the UTF-16 string's
// bytes, its terminating NUL included, so that removeFileNow can hand them to
// DeleteFileW as they are.
std::string nameBytes(const std::wstring& name) {
    return std::string(reinterpret_cast<const char*>(name.c_str()), (name.size() + 1) * sizeof(wchar_t));
}
std::wstring nameOf(const std::string& bytes) {
    return bytes.size() < sizeof(wchar_t) ? std::wstring()
                                          : std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                                                         bytes.size() / sizeof(wchar_t) - 1);
}

// A suffix that no other run uses now: this process's number and the time.
std::wstring uniqueSuffix() {
    static unsigned counter = 0;
    wchar_t suffix[32];
    std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L"%lx%x", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned>(GetTickCount()) + ++counter * 7919u);
    return suffix;
}

// The longest name of a file, and path, that the wide calls take (in UTF-16
// units).
constexpr std::size_t kLongestName = 255;
constexpr std::size_t kLongestPath = 32767 - 1;
constexpr std::size_t kSuffixRoom = 16;  // what uniqueSuffix gives at most
const wchar_t kMark[] = L".rostrix-";
constexpr std::size_t kMarkLength = sizeof kMark / sizeof kMark[0] - 1;

// Whether the file being written beside the target was made to vanish when
// closed (every system since Vista can; kept in case one cannot).
bool markedToVanish = false;

}  // namespace

bool canWriteExisting(const char* path) {
    std::wstring wide;
    if (!toWide(path, &wide)) {
        errno = EINVAL;
        return false;
    }
    // Opened as writing over it in place opens it, and never made: a file
    // another program holds against writing, or one the user may not write,
    // is refused before the run.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoOf(GetLastError());
        return false;
    }
    CloseHandle(handle);
    return true;
}

namespace {

// Makes a new file named `prefix` and a unique suffix (and `extension`), open
// for reading and writing, its removal armed, and made to vanish when its
// last handle closes until keepOnClose: the stream, with its name in *name;
// null with errno set, and nothing armed or left, on failure.
std::FILE* createUnique(const std::wstring& prefix, const wchar_t* extension, DWORD attributes, bool binary,
                        std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring wide = longForm(prefix + uniqueSuffix() + extension);
        // Armed before the file exists, and disarmed again should the name
        // be taken: it holds this process's number and the time, so such a
        // file is one that an earlier run left behind.
        if (armRemoval(nameBytes(wide)) == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
        // Shared for deletion, so that the file can be removed while still
        // open when the process ends early.
        const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            disarmRemoval();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            errno = errnoOf(error);
            return nullptr;
        }
        // Made to vanish the moment its last handle closes, so that a run the
        // system ends at once (taskkill /f, a crash) leaves nothing; the mark
        // comes off before the content goes in the target's place.
        FILE_DISPOSITION_INFO vanish{};
        vanish.DeleteFile = TRUE;
        markedToVanish = SetFileInformationByHandle(handle, FileDispositionInfo, &vanish, sizeof vanish) != 0;
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | (binary ? _O_BINARY : _O_TEXT));
        std::FILE* stream = fd == -1 ? nullptr : _fdopen(fd, binary ? "w+b" : "w+");
        if (stream == nullptr) {
            const int error = errno;
            if (fd != -1) {
                _close(fd);
            } else {
                CloseHandle(handle);
            }
            DeleteFileW(wide.c_str());
            disarmRemoval();
            errno = error;
            return nullptr;
        }
        *name = nameBytes(wide);
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

}  // namespace

std::FILE* createBeside(const std::string& target, bool binary, std::string* name) {
    const std::wstring full = widen(target);
    if (full.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    // Windows has one permission bit, read-only, and the target passed the
    // check for writing. Replacing keeps the target's attributes, owner and
    // access list; these are for a target that is gone by then.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD targetAttributes = GetFileAttributesW(longForm(full).c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
        attributes |= targetAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        errno = errnoOf(GetLastError());
        return nullptr;
    }
    // ".NAME.rostrix-SUFFIX", hidden to a Unix eye and saying whose it is
    // should it ever be left behind; NAME is cut short where the whole would
    // be too long a name or path, down to ".rostrix-SUFFIX" alone, never
    // between the halves of a surrogate pair.
    const std::size_t slash = full.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
    const std::wstring base = full.substr(folder.size());
    std::size_t room = std::min(base.size(), kLongestName - 1 - kMarkLength - kSuffixRoom);
    const std::size_t used = folder.size() + 8 + 1 + kMarkLength + kSuffixRoom;  // 8: "\\?\UNC\"
    room = kLongestPath > used ? std::min(room, kLongestPath - used) : 0;
    if (room > 0 && room < base.size() && base[room] >= 0xDC00 && base[room] <= 0xDFFF) --room;
    const std::wstring prefix = room == 0 ? folder + kMark : folder + L"." + base.substr(0, room) + kMark;
    return createUnique(prefix, L"", attributes, binary, name);
}

std::FILE* createSpool(bool binary, std::string* name) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        errno = ENOENT;
        return nullptr;
    }
    return createUnique(std::wstring(folder) + L"rostrix-", L".tmp", FILE_ATTRIBUTE_NORMAL, binary, name);
}

std::string shownName(const std::string& name) {
    std::wstring wide = nameOf(name);
    // The long form's prefix is for the system's calls, not for the user.
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        wide = L"\\\\" + wide.substr(8);
    } else if (wide.rfind(L"\\\\?\\", 0) == 0) {
        wide = wide.substr(4);
    }
    if (textIsUtf8) return toUtf8(wide.c_str());
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return toUtf8(wide.c_str());
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, ansi.data(), length, nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(length - 1));
    return ansi;
}

int flushToDisk(std::FILE* stream) {
    errno = 0;
    if (std::fflush(stream) != 0) return errno != 0 ? errno : EIO;
    // A device has nothing on a disk to lose.
    if (_commit(_fileno(stream)) != 0 && errno != EBADF && errno != EINVAL) return errno;
    return 0;
}

int keepOnClose(std::FILE* stream) {
    if (!markedToVanish) return 0;
    FILE_DISPOSITION_INFO keep{};
    keep.DeleteFile = FALSE;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &keep, sizeof keep) == 0) {
        return errnoOf(GetLastError());
    }
    markedToVanish = false;
    return 0;
}

namespace {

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
    const std::wstring source = nameOf(from);
    const std::wstring target = longForm(widen(to));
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
        // A target that is gone (a new output, one taken away meanwhile, or
        // one removed by a replace that failed half-way) has nothing left to
        // keep: the new content is moved to its name, so that it is never
        // lost.
        if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetFileAttributesW(source.c_str()) != INVALID_FILE_ATTRIBUTES) {
            if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
            error = GetLastError();
        }
        if (!heldByAnother(error)) break;
    }
    return errnoOf(error);
}

std::FILE* openToRead(const std::string& name) { return _wfopen(nameOf(name).c_str(), L"rb"); }

int writeInPlace(std::FILE* content, const std::string& target, bool* touched) {
    *touched = false;
    const int from = _fileno(content);
    if (from < 0) return EBADF;
    // Its bytes as they are, whatever mode the stream was written in.
    _setmode(from, _O_BINARY);
    if (_lseeki64(from, 0, SEEK_SET) == -1) return errno;
    const std::wstring wide = longForm(widen(target));
    const bool existed = GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Shared as a shell's > shares it: a program that reads the file, or
    // lets others write it, does not stop this.
    const HANDLE to = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  existed ? OPEN_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (to == INVALID_HANDLE_VALUE) return errnoOf(GetLastError());
    char buffer[16384];
    int error = 0;
    while (error == 0) {
        const int got = _read(from, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            error = errno;
            break;
        }
        *touched = true;
        DWORD put = 0;
        if (!WriteFile(to, buffer, static_cast<DWORD>(got), &put, nullptr) || put != static_cast<DWORD>(got)) {
            error = errnoOf(GetLastError());
        }
    }
    if (error == 0) {
        *touched = true;
        if (!SetEndOfFile(to) || !FlushFileBuffers(to)) error = errnoOf(GetLastError());
    }
    CloseHandle(to);
    // A file that was not there before is there only whole.
    if (error != 0 && !existed) {
        DeleteFileW(wide.c_str());
        *touched = false;
    }
    return error;
}

namespace {

// Ctrl+C, Ctrl+Break and a request to terminate.
constexpr int kEndingSignals[] = {SIGINT, SIGBREAK, SIGTERM};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
void (*previousHandlers[kEndingSignalCount])(int);
void (*consoleCleanup)() = nullptr;

// The console window closed, the user logging off, the system shutting down:
// the process ends a few seconds later without a signal. Ctrl+C and
// Ctrl+Break go on to the C runtime, which raises their signals.
BOOL WINAPI onConsoleEvent(DWORD event) {
    // A target being written over is finished first (the system waits a few
    // seconds for a handler before it ends the process).
    waitOutHeldSignals();
    if ((event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) &&
        consoleCleanup != nullptr) {
        consoleCleanup();
    }
    return FALSE;
}

}  // namespace

// The file may still be open; it goes once its last handle closes.
void removeFileNow(const char* name) { DeleteFileW(reinterpret_cast<const wchar_t*>(name)); }

namespace {

// Held by the thread that writes a target, while it does; the handlers of
// Ctrl+C and the console's other events run on a thread of their own and
// wait on it.
SRWLOCK endingLock = SRWLOCK_INIT;
int holdDepth = 0;
std::atomic<DWORD> holdingThread{0};

}  // namespace

void holdEndingSignals() {
    if (holdDepth++ > 0) return;
    AcquireSRWLockExclusive(&endingLock);
    holdingThread.store(GetCurrentThreadId());
}

void releaseEndingSignals() {
    if (holdDepth == 0 || --holdDepth > 0) return;
    holdingThread.store(0);
    ReleaseSRWLockExclusive(&endingLock);
}

void waitOutHeldSignals() {
    // A signal raised on the holding thread itself cannot wait for it.
    if (holdingThread.load() == GetCurrentThreadId()) return;
    AcquireSRWLockShared(&endingLock);
    ReleaseSRWLockShared(&endingLock);
}

void installEndingHandlers(void (*handler)(int), void (*cleanup)()) {
    for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
        previousHandlers[i] = std::signal(kEndingSignals[i], handler);
        // Only a signal that would end the process as it stands is taken.
        if (previousHandlers[i] != SIG_DFL && previousHandlers[i] != SIG_ERR) {
            std::signal(kEndingSignals[i], previousHandlers[i]);
        }
    }
    consoleCleanup = cleanup;
    // Added once and never taken off: the system calls the console's handlers
    // under a lock that taking one off waits for, and a handler may be waiting
    // for a write that this thread is finishing. With nothing armed it does
    // nothing. After the runtime's own handler (installed with the first
    // signal), so that this one is asked first.
    static bool added = false;
    if (!added) added = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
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

std::size_t pathCharacterLength(const char* at) {
    // UTF-8 paths (-u) hold no byte below 0x80 inside a character; the ANSI
    // code page's two-byte characters (Shift_JIS under 932) may end in any
    // byte from 0x40, the backslash among them. A lead byte before a control
    // byte makes no character: each is a byte of its own.
    if (pathsAreUtf8 || !IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(*at))) return 1;
    const auto second = static_cast<unsigned char>(at[1]);
    return second >= 0x40 && second != 0x7F ? 2 : 1;
}

bool backslashSeparatesFolders() { return true; }
bool pathsAreText() { return true; }

int processExitStatus(int status) { return status < 0 ? 255 : status; }

// Windows has no manual pages; the zip's README.txt, beside rostrix.exe, is
// what a player has.
const char* manualNote() {
    return "README.txt, beside rostrix.exe, shows how to use it; the docs folder of the\n"
           "source release has every format and message.\n";
}

}  // namespace rostrix::platform
