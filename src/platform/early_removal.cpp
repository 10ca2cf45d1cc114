// removeIfEndedEarly on every system: the path of the file to remove, an exit
// hook and one signal handler; what differs lies behind ending_signals.h.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/ending_signals.h"
#include "platform/platform.h"

namespace rostrix::platform {

namespace {

// The file to remove, kept where a signal handler can read it without
// allocating.
char* pendingPath = nullptr;
volatile std::sig_atomic_t pendingArmed = 0;
bool handlersInstalled = false;
bool exitHookInstalled = false;

void removePending() {
    if (pendingArmed) {
        pendingArmed = 0;
        removeFileNow(pendingPath);
    }
}

extern "C" void onEndingSignal(int signal) {
    removePending();
    // End the way the signal would have ended the process without us.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

extern "C" void onExit() { removePending(); }

char* copyOf(const std::string& path) {
    auto* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (copy != nullptr) std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}

}  // namespace

void removeIfEndedEarly(const std::string& path) {
    pendingArmed = 0;
    std::free(pendingPath);
    pendingPath = nullptr;
    if (path.empty()) {
        if (handlersInstalled) restoreEndingHandlers();
        handlersInstalled = false;
        return;
    }
    pendingPath = copyOf(path);
    if (pendingPath == nullptr) return;
    if (!exitHookInstalled) exitHookInstalled = std::atexit(onExit) == 0;
    if (!handlersInstalled) installEndingHandlers(onEndingSignal);
    handlersInstalled = true;
    pendingArmed = 1;
}

}  // namespace rostrix::platform
