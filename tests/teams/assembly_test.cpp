// What the assembly frame does alike for both tasks that make a new save
// file (-m and -b).
#include "teams/assembly.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fixtures/tool_state.h"
#include "teams/team_script.h"
#include "teams/vek_script.h"

namespace rostrix {
namespace {

// A file that cannot be written is said so, after the writer's own message,
// and the task fails.
TEST(Assembly, FailedWriteReturnsMinusOne) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string sky = std::string(ROSTRIX_SAMPLES_DIR) + "/sky.sqd";
    const struct {
        const char* task;
        int (*run)(std::FILE* script, std::FILE* out);
        std::string script;
    } cases[] = {
        {"-m", ManageTeamData, sky + "\t0\n"},
        {"-b", BuildTeamData, "-\t-\t" + sky + "\t0\t4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        ToolState state;
        ScriptStream in(c.script);
        std::FILE* full = std::fopen("/dev/full", "wb");
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(c.run(in.stream(), full), -1);
        std::fclose(full);
        EXPECT_EQ(state.messages(), "fail to fwrite in saveSQDBLOCK : No space left on device\ntask aborted.\n");
    }
}

}  // namespace
}  // namespace rostrix
