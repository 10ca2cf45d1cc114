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

void removeArmed() {
    handlersRunning.fetch_add(1);
    // Taken, so that the exit hook and a handler never both remove it.
    char* name = armedName.exchange(nullptr);
    if (name != nullptr) removeFileNow(name);
    // The buffer stays allocated: the process is ending.
    handlersRunning.fetch_sub(1);
}

extern "C" void onEndingSignal(int signal) {
    removeArmed();
    // End the way the signal would have ended the process without us.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

extern "C" void onExit() { removeArmed(); }

}  // namespace

char* armRemoval(const std::string& name) {
    disarmRemoval();
    auto* copy = static_cast<char*>(std::malloc(name.size() + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, name.c_str(), name.size() + 1);
    if (!exitHookInstalled) exitHookInstalled = std::atexit(onExit) == 0;
    if (!handlersInstalled) installEndingHandlers(onEndingSignal);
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
    std::string path;
    std::FILE* stream = createBeside(target, binary, &path);
    if (stream == nullptr) return false;
    stream_ = stream;
    target_ = target;
    path_ = path;
    return true;
}

int TemporaryFile::commit(bool* notReplaced) {
    *notReplaced = false;
    if (stream_ == nullptr) return EBADF;
    int error = flushToDisk(stream_);
    if (error == 0 && std::ferror(stream_)) error = EIO;
    errno = 0;
    if (std::fclose(stream_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    stream_ = nullptr;
    if (error == 0) {
        error = replaceFile(path_, target_);
        *notReplaced = error != 0;
    }
    // Unless it has just taken the target's place, the new content goes.
    end(error != 0);
    return error;
}

void TemporaryFile::abandon() {
    if (stream_ == nullptr) return;
    std::fclose(stream_);
    stream_ = nullptr;
    end(true);
}

void TemporaryFile::end(bool remove) {
    if (remove) removeFileNow(path_.c_str());
    disarmRemoval();
    target_.clear();
    path_.clear();
}

}  // namespace rostrix::platform
