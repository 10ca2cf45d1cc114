// Inside the platform module: what each system does for removeIfEndedEarly,
// whose bookkeeping (the path, the exit hook, the handler) is shared in
// early_removal.cpp.
#pragma once

namespace rostrix::platform {

// Removes a file, from a signal handler or an exit hook: nothing but the
// system's own call.
void removeFileNow(const char* path);

// Sends the signals that end the process early (interrupt, termination, and
// what else the system has) to `handler`, remembering how they were handled;
// a signal the process ignores stays ignored.
void installEndingHandlers(void (*handler)(int));

// Puts back what installEndingHandlers found.
void restoreEndingHandlers();

}  // namespace rostrix::platform
