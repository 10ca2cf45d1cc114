// A save file made from the same inputs holds the same bytes on every system
// rostrix is built for, whether it goes to standard output or to a file named
// by -o. The digests below come from the Linux build; every build must
// reproduce them once the teams' date stamps (the day of the run) are set to
// one day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "samples/save_builder.h"
#include "fixtures/save_digest.h"
#include "fixtures/tool_state.h"
#include "sqd/layout.h"

namespace rostrix {
namespace {

struct KnownSave {
    const char* name;
    std::vector<std::string> args;  // run in the scratch folder, which holds a.sqd
    std::string script;             // standard input
    std::uint64_t digest;           // of the file stamped 2026-01-01
};

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(SaveBytes, SameFileOnEverySystemAndEveryOutput) {
    TempDir scratch;
    // Unit patterns hold every byte value, 0x0A, 0x0D and 0x1A among them:
    // a stream that translates line ends or stops at 0x1A changes the file.
    SaveBuilder source;
    source.player("Owner").unit(0, "Falcon", 3).unit(1, "\x93\x56\x8B\xF3", 7).unit(2, "Roc", 11);
    source.team(0, "Wings", "Skyler", 5).slot(0, 0, 0, 4).slot(0, 1, 1, 1);
    source.team(1, "Scouts", "Skyler", 9).slot(1, 0, 2, 8);
    source.writeTo(scratch.file("a.sqd"));
    writeFileBytes(scratch.file("team.txt"), {'a', '.', 's', 'q', 'd', '\t', '1', '\n'});

    const std::vector<KnownSave> cases = {
        {"TeamScriptToStdout", {"-m"}, "a.sqd\t1\na.sqd\t0\n", 0xa2b34cf18771d8e7u},
        {"TeamScriptToFile", {"-o", "out.sqd", "-m"}, "a.sqd\t1\na.sqd\t0\n", 0xa2b34cf18771d8e7u},
        {"VekScriptToStdout", {"-rv", "-b"}, "P\tDuo\ta.sqd\t0\t4\ta.sqd\t1\t4\n-\t-\ta.sqd\t2\t0\n",
         0x975ec06672f33bd1u},
        {"VekScriptToFile", {"-rv", "-o", "out.sqd", "-b"}, "P\tDuo\ta.sqd\t0\t4\ta.sqd\t1\t4\n-\t-\ta.sqd\t2\t0\n",
         0x975ec06672f33bd1u},
        {"ScriptFileToStdout", {"-m", "team.txt"}, "", 0xc0edb05e92ab4f1du},
    };
    WorkingDirectory inside(scratch.path());
    for (const KnownSave& c : cases) {
        SCOPED_TRACE(c.name);
        const bool toFile = std::find(c.args.begin(), c.args.end(), "-o") != c.args.end();
        const ToolRun run = runTool(c.args, c.script);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        const std::string made = toFile ? asText(readFileBytes("out.sqd")) : run.out;
        ASSERT_EQ(made.size(), kSaveFileSize);
        for (const char byte : {'\n', '\r', '\x1a'}) {
            EXPECT_NE(made.find(byte), std::string::npos) << "no byte " << static_cast<int>(byte);
        }
        EXPECT_EQ(digestOf(stampedOn(made, 126, 1, 1)), c.digest) << std::hex << digestOf(stampedOn(made, 126, 1, 1));
    }
}

}  // namespace
}  // namespace rostrix
