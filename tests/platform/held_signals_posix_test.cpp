// While a target is written over, the signals that end the process wait:
// they come once the last hold is let go, never in the middle.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/system_steps.h"

namespace rostrix::platform {
namespace {

volatile sig_atomic_t delivered = 0;

extern "C" void countSignal(int) { delivered = delivered + 1; }

TEST(HeldSignals, AnEndingSignalComesOnceTheLastHoldIsLetGo) {
    struct sigaction counting {};
    counting.sa_handler = countSignal;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGTERM, &counting, &previous), 0);
    delivered = 0;
    holdEndingSignals();
    holdEndingSignals();
    ::raise(SIGTERM);
    EXPECT_EQ(delivered, 0) << "came while held";
    releaseEndingSignals();
    EXPECT_EQ(delivered, 0) << "came while still held once";
    releaseEndingSignals();
    EXPECT_EQ(delivered, 1);
    // One release too many changes nothing.
    releaseEndingSignals();
    ::raise(SIGTERM);
    EXPECT_EQ(delivered, 2);
    ::sigaction(SIGTERM, &previous, nullptr);
}

}  // namespace
}  // namespace rostrix::platform
