// An output that is one of the files the run reads, end to end through the
// executable: a listing or a check whose -o is one of its saves, and a build
// whose -o is its own script, are refused before anything is read or
// written, however the output is named; a build whose -o is one of its
// source saves is an edit in place and goes ahead.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/save_digest.h"
#include "fixtures/tool_state.h"
#include "samples/save_builder.h"

namespace rostrix {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Each build task with a script of its own.
const struct {
    std::string task;
    std::string script;
} kBuilds[] = {{"-m", "team.txt"}, {"-b", "unit.txt"}};

std::string refused(const std::string& output) {
    return "fail to write " + output + " : it is one of the files this run reads\n";
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The names in the working directory.
std::set<std::string> entries() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename().string());
    return names;
}

// Runs the tool with standard input read from the file `inPath`.
ToolRun runWithInput(const std::vector<std::string>& args, const std::string& inPath) {
    TempDir scratch;
    std::vector<std::string> command{toolPath()};
    command.insert(command.end(), args.begin(), args.end());
    ToolRun run;
    run.status = runProgram(command, inPath, scratch.file("stdout"), scratch.file("stderr"));
    const Bytes out = readFileBytes(scratch.file("stdout"));
    const Bytes err = readFileBytes(scratch.file("stderr"));
    run.out = fromTextMode(std::string(out.begin(), out.end()));
    run.err = fromTextMode(std::string(err.begin(), err.end()));
    return run;
}

// The save at `path` as the tool would have written it on one day, so that
// saves made on either side of midnight compare.
std::uint64_t saveDigest(const std::string& path) {
    const Bytes bytes = readFileBytes(path);
    return digestOf(stampedOn(std::string(bytes.begin(), bytes.end()), 126, 1, 1));
}

class InputOutput : public ::testing::Test {
protected:
    void SetUp() override {
        SaveBuilder().unit(0, "Oar").unit(1, "Keel").team(0, "Crew", "Ash").slot(0, 0, 0, 4).slot(0, 1, 1, 1)
            .writeTo("crew.sqd");
        SaveBuilder().unit(0, "Prow").team(2, "Deck", "Elm").slot(2, 0, 0, 3).writeTo("deck.sqd");
        writeFileBytes("team.txt", bytesOf("crew.sqd\t0\ndeck.sqd\t2\n"));
        writeFileBytes("unit.txt", bytesOf("-\tMixed\tcrew.sqd\t1\t4\tdeck.sqd\t0\t1\n"));
    }

    // Runs `args` and expects it refused for `output`, with every file as it
    // was and no file added or removed.
    static void expectRefused(const std::vector<std::string>& args, const std::string& output,
                              const std::string& input = "") {
        const std::set<std::string> before = entries();
        const Bytes crew = readFileBytes("crew.sqd");
        const Bytes deck = readFileBytes("deck.sqd");
        const Bytes team = readFileBytes("team.txt");
        const Bytes unit = readFileBytes("unit.txt");
        const ToolRun run = input.empty() ? runTool(args) : runWithInput(args, input);
        EXPECT_EQ(run.err, refused(output));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(entries(), before) << "a file was made or removed";
        EXPECT_TRUE(readFileBytes("crew.sqd") == crew) << "crew.sqd changed";
        EXPECT_TRUE(readFileBytes("deck.sqd") == deck) << "deck.sqd changed";
        EXPECT_TRUE(readFileBytes("team.txt") == team) << "team.txt changed";
        EXPECT_TRUE(readFileBytes("unit.txt") == unit) << "unit.txt changed";
    }

    TempDir dir_;
    WorkingDirectory inside_{dir_.path()};
};

// A listing or a check that would write over one of the saves it reads:
// every task, every way of naming the save, the save anywhere in the list.
TEST_F(InputOutput, AListingOrCheckNeverWritesOverASaveItReads) {
    const struct {
        const char* what;
        std::string output;  // crew.sqd, as -o names it
    } spellings[] = {
        {"the same name", "crew.sqd"},
        {"./ before it", "./crew.sqd"},
        {"its folder's full path", (fs::current_path() / "crew.sqd").string()},
#ifndef _WIN32
        // Links are made without special rights only on POSIX systems.
        {"a symbolic link", "link.sqd"},
        {"a hard link", "hard.sqd"},
#endif
    };
#ifndef _WIN32
    fs::create_symlink("crew.sqd", "link.sqd");
    fs::create_hard_link("crew.sqd", "hard.sqd");
#endif
    for (const std::string task : {"-l", "-k", "-c"}) {
        for (const auto& s : spellings) {
            SCOPED_TRACE(task + " with the output named by " + s.what);
            expectRefused({"-o", s.output, task, "crew.sqd"}, s.output);
            expectRefused({"-o", s.output, task, "deck.sqd", "crew.sqd"}, s.output);
        }
        SCOPED_TRACE(task + " reading the output from standard input");
        expectRefused({"-o", "crew.sqd", task, "deck.sqd", "-"}, "crew.sqd", "crew.sqd");
    }
}

// -V writes its progress to the message stream first, as when the output
// cannot be opened; -e sends it all to standard output.
TEST_F(InputOutput, TheRefusalIsAMessageLikeAnyOther) {
    const std::string progress = "Torvanel TEAM converter Version " ROSTRIX_VERSION "\nStart task...";
    const ToolRun verbose = runTool({"-V", "-o", "crew.sqd", "-c", "crew.sqd"});
    EXPECT_EQ(verbose.err, progress + "Check SQD files\n" + refused("crew.sqd"));
    EXPECT_EQ(verbose.status, 255);
    const ToolRun toOutput = runTool({"-e", "-o", "team.txt", "-m", "team.txt"});
    EXPECT_EQ(toOutput.out, refused("team.txt"));
    EXPECT_EQ(toOutput.err, "");
    EXPECT_EQ(toOutput.status, 255);
}

// What the listing does not read may be its output: a copy of a save is
// another file.
TEST_F(InputOutput, AFileTheListingDoesNotReadIsWritten) {
    fs::copy_file("crew.sqd", "copy.sqd");
    const ToolRun expected = runTool({"-l", "crew.sqd"});
    ASSERT_EQ(expected.status, 0);
    const ToolRun run = runTool({"-o", "copy.sqd", "-l", "crew.sqd"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    const Bytes listed = readFileBytes("copy.sqd");
    EXPECT_EQ(fromTextMode(std::string(listed.begin(), listed.end())), expected.out);

    // A missing output is made, as ever.
    const ToolRun made = runTool({"-o", "new.txt", "-k", "crew.sqd", "deck.sqd"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::exists("new.txt"));

#ifndef _WIN32
    // A device holds nothing to lose: listing the null device into itself
    // still runs.
    const ToolRun device = runTool({"-o", "/dev/null", "-l", "/dev/null"});
    EXPECT_EQ(device.err, "");
    EXPECT_EQ(device.status, 0);
#endif
}

// A build never writes over its own script, named or read from standard
// input.
TEST_F(InputOutput, ABuildNeverWritesOverItsScript) {
    for (const auto& [task, script] : kBuilds) {
        SCOPED_TRACE(task);
        expectRefused({"-o", script, task, script}, script);
        expectRefused({"-o", "./" + script, task, script}, "./" + script);
        expectRefused({"-o", script, task}, script, script);
        expectRefused({"-o", script, task, "-"}, script, script);
        // The script that is read is the last one named.
        expectRefused({"-o", script, task, "crew.sqd", task, script}, script);
#ifndef _WIN32
        fs::create_symlink(script, "link-" + script);
        expectRefused({"-o", "link-" + script, task, script}, "link-" + script);
        fs::remove("link-" + script);
#endif
    }
}

// A build whose output is one of its source saves rewrites that save: the
// sources are read before anything is written.
TEST_F(InputOutput, ABuildOverOneOfItsSourcesIsAnEdit) {
    for (const auto& [task, script] : kBuilds) {
        SCOPED_TRACE(task);
        const Bytes original = readFileBytes("crew.sqd");
        const ToolRun expected = runTool({"-o", "expected.sqd", task, script});
        ASSERT_EQ(expected.status, 0) << expected.err;
        const ToolRun run = runTool({"-o", "crew.sqd", task, script});
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(saveDigest("crew.sqd"), saveDigest("expected.sqd"));
        EXPECT_FALSE(readFileBytes("crew.sqd") == original) << "the save was not rewritten";
        writeFileBytes("crew.sqd", original);
    }
}

}  // namespace
}  // namespace rostrix
