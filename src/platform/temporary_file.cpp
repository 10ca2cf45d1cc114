// TemporaryFile on every system, and the removal of an unfinished one when
// the process ends early: the armed name, an exit hook and one signal
// handler. What differs lies behind system_steps.h.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/system_steps.h"

namespace rostrix::platform {

namespace {

// The name of the file to remove. On some systems the handler runs on a
// thread of its own (Windows runs Ctrl+C there), so the name is handed over
// and taken back whole, as one pointer, and its buffer is freed only once no
// handler is reading it.
std::atomic<char*> armedName{nullptr};
std::atomic<int> handlersRunning{0};
bool handlersInstalled = false;
bool exitHookInstalled = false;

static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler may use only lock-free atomics");

// Removes the armed file, if any, and returns its name's buffer, which the
// caller frees where it may.
char* removeArmed() {
    handlersRunning.fetch_add(1);
    // Taken, so that the exit hook and a handler never both remove it.
    char* name = armedName.exchange(nullptr);
    if (name != nullptr) removeFileNow(name);
    handlersRunning.fetch_sub(1);
    return name;
}

extern "C" void onEndingSignal(int signal) {
    // A target being written over is finished first: its new content must
    // not go while it is incomplete.
    waitOutHeldSignals();
    // The buffer stays allocated: no allocator call is safe here, and the
    // process is ending.
    removeArmed();
    // End the way the signal would have ended the process without us.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The system is ending the process in a way that no signal tells (Windows:
// the console window closed, logoff, shutdown).
void onEnding() {
    waitOutHeldSignals();
    removeArmed();
}

extern "C" void onExit() {
    char* name = removeArmed();
    // A handler on another thread may have read the name just before.
    while (handlersRunning.load() != 0) {
    }
    std::free(name);
}

}  // namespace

char* armRemoval(const std::string& name) {
    disarmRemoval();
    auto* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, name.c_str(), name.size() + 1);
    if (!exitHookInstalled) exitHookInstalled = std::atexit(onExit) == 0;
    if (!handlersInstalled) installEndingHandlers(onEndingSignal, onEnding);
    handlersInstalled = true;
    armedName.store(copy);
    return copy;
}

void disarmRemoval() {
    char* name = armedName.exchange(nullptr);
    // A handler on another thread may have read the name just before.
    while (handlersRunning.load() != 0) {
    }
    std::free(name);
    if (handlersInstalled) restoreEndingHandlers();
    handlersInstalled = false;
}

bool TemporaryFile::create(const std::string& target, bool binary) {
    abandon();
    letSignalsIn();
    kept_.clear();
    std::string name;
    bool beside = true;
    std::FILE* stream = createBeside(target, binary, &name);
    if (stream == nullptr) {
        // Nowhere beside the target (a folder the user may not write to, a
        // full disk): the content of an existing target waits elsewhere, and
        // the target keeps its old content until the new is whole all the
        // same. A missing one could not be made in that folder either.
        const int besideError = errno;
        if (fileKind(target.c_str()) == FileKind::Regular) stream = createSpool(binary, &name);
        if (stream == nullptr) {
            errno = besideError;
            return false;
        }
        beside = false;
    }
    stream_ = stream;
    target_ = target;
    name_ = name;
    beside_ = beside;
    return true;
}

int TemporaryFile::commit(ReplaceFailure* failure) {
    *failure = ReplaceFailure::None;
    if (stream_ == nullptr) return EBADF;
    // On the disk, and no longer to vanish with its last handle, before the
    // target is touched: should writing over the target fail, or the machine
    // stop, this file holds the whole content.
    int error = flushToDisk(stream_);
    if (error == 0 && std::ferror(stream_)) error = EIO;
    if (error == 0) error = keepOnClose(stream_);
    if (error != 0) {
        abandon();
        return error;
    }
    std::FILE* content = stream_;
    if (beside_) {
        errno = 0;
        if (std::fclose(stream_) != 0) error = errno != 0 ? errno : EIO;
        stream_ = nullptr;
        if (error != 0) {
            end(true);
            return error;
        }
        holdSignals();
        error = replaceFile(name_, target_);
        if (error == 0) {
            // It has just taken the target's place.
            end(false);
            letSignalsIn();
            return 0;
        }
        // Refused (a shared folder where only a file's owner may replace
        // it): the whole content is in the file beside, and goes over the
        // target in place, as a shell's > would write it.
        content = openToRead(name_);
        if (content == nullptr) {
            error = errno != 0 ? errno : EIO;
            *failure = ReplaceFailure::Untouched;
            end(true);
            letSignalsIn();
            return error;
        }
    } else {
        holdSignals();
    }
    bool touched = false;
    error = writeInPlace(content, target_, &touched);
    std::fclose(content);
    stream_ = nullptr;
    if (error != 0 && touched) {
        // The target is cut short: this file is the only whole copy of its
        // new content, kept for the user, who is told where it is before the
        // held signals come in.
        *failure = ReplaceFailure::WrittenInPart;
        kept_ = shownName(name_);
        end(false);
        return error;
    }
    if (error != 0) *failure = ReplaceFailure::Untouched;
    end(true);
    letSignalsIn();
    return error;
}

void TemporaryFile::holdSignals() {
    holdEndingSignals();
    holding_ = true;
}

void TemporaryFile::letSignalsIn() {
    if (!holding_) return;
    holding_ = false;
    releaseEndingSignals();
}

void TemporaryFile::abandon() {
    letSignalsIn();
    if (stream_ == nullptr) return;
    std::fclose(stream_);
    stream_ = nullptr;
    end(true);
}

void TemporaryFile::end(bool remove) {
    if (remove) removeFileNow(name_.c_str());
    disarmRemoval();
    target_.clear();
    name_.clear();
}

}  // namespace rostrix::platform
