// While a target is written over, the handlers of Ctrl+C and the console's
// other events, which run on a thread of their own, wait until the last hold
// is let go; the holding thread itself is never made to wait.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/system_steps.h"

namespace rostrix::platform {
namespace {

TEST(HeldSignals, AHandlerOnAnotherThreadWaitsUntilTheLastHoldIsLetGo) {
    std::atomic<bool> through{false};
    holdEndingSignals();
    holdEndingSignals();
    // The holder's own signal handler would wait for itself.
    waitOutHeldSignals();
    std::thread handler([&] {
        waitOutHeldSignals();
        through = true;
    });
    Sleep(200);
    EXPECT_FALSE(through) << "went on while held";
    releaseEndingSignals();
    Sleep(200);
    EXPECT_FALSE(through) << "went on while still held once";
    releaseEndingSignals();
    handler.join();
    EXPECT_TRUE(through);
}

}  // namespace
}  // namespace rostrix::platform
