// The double-clicked rostrix.exe: only a console window that the tool has to
// itself, with neither standard stream redirected, gets the note and the wait
// for Enter. Run from cmd, a script or another program, the tool is as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/tool_state.h"
#include "platform/platform.h"

namespace rostrix {
namespace {

struct ConsoleCase {
    const char* name;
    platform::ConsoleUse use;
    bool closesOnExit;
};

TEST(ConsoleWindow, OnlyAConsoleOfItsOwnClosesWithTheTool) {
    const std::vector<ConsoleCase> cases = {
        {"DoubleClicked", {1, true, true}, true},
        // cmd, PowerShell or a batch file shares its console with the tool.
        {"FromCmd", {2, true, true}, false},
        {"FromAPipeline", {3, true, true}, false},
        // A program started without a console, or a system without console
        // windows.
        {"NoConsole", {0, false, false}, false},
        {"NoConsoleButTerminals", {0, true, true}, false},
        // A console of its own, but a stream comes from or goes to a file.
        {"InputRedirected", {1, false, true}, false},
        {"OutputRedirected", {1, true, false}, false},
    };
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::consoleClosesOnExit(c.use), c.closesOnExit);
    }
}

TEST(ConsoleWindow, ARunWithRedirectedStreamsNeitherNotesNorWaits) {
    // This test's own streams go to the test runner, never to a console of
    // its own.
    EXPECT_FALSE(platform::consoleClosesOnExit(platform::currentConsoleUse()));
    // rostrix alone prints the usage and nothing else; a wait for Enter would
    // show as the note on standard output.
    const ToolRun run = runTool({}, "\n");
    EXPECT_EQ(run.out.rfind("Usage:", 0), 0u);
    EXPECT_EQ(run.out.find("Press Enter"), std::string::npos);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace rostrix
