// "-" for the standard streams and the long forms of help and version, end
// to end with the real executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "samples/save_builder.h"
#include "fixtures/process.h"
#include "fixtures/tool_state.h"
#include "sqd/layout.h"

namespace rostrix {

namespace {

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class StandardStreams : public ::testing::Test {
protected:
    void SetUp() override {
        SaveBuilder save;
        save.unit(0, "U0", 1).unit(1, "U1", 2);
        save.team(0, "Alpha", "P1", 1).slot(0, 0, 0, 1).slot(0, 1, 1, 4);
        save_ = save.bytes();
        writeFileBytes(dir_.file("a.sqd"), save_);
        writeFileBytes(dir_.file("team.txt"), {'a', '.', 's', 'q', 'd', '\t', '0', '\n'});
    }

    // Runs the tool inside the scratch directory.
    ToolRun run(const std::vector<std::string>& args, const std::string& input = "") {
        WorkingDirectory inside(dir_.path());
        return runTool(args, input);
    }

    TempDir dir_;
    std::vector<std::uint8_t> save_;
};

TEST_F(StandardStreams, LongFormsPrintWhatTheShortOnesPrint) {
    const ToolRun expected = run({"-v"});
    const ToolRun got = run({"-V", "--version", "-l", "a.sqd"});
    EXPECT_EQ(got.out, expected.out);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.status, 0);
    EXPECT_FALSE(got.out.empty());

    // --help is the full help, not the usage; it too ends the run where it
    // stands.
    const ToolRun help = run({"-V", "--help", "-l", "a.sqd"});
    EXPECT_EQ(help.out.rfind("Usage: rostrix [option]... task [argument]...\n", 0), 0u) << help.out;
    EXPECT_NE(help.out, run({"-h"}).out);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
}

TEST_F(StandardStreams, HyphenIsStandardInputOrOutput) {
    // The same save, whichever way the script comes in and the save goes out.
    const ToolRun fromFile = run({"-o", "file.sqd", "-m", "team.txt"});
    ASSERT_EQ(fromFile.status, 0);
    const std::string expected = text(readFileBytes(dir_.file("file.sqd")));
    ASSERT_EQ(expected.size(), kSaveFileSize);

    const ToolRun toStdout = run({"-o", "-", "-m", "team.txt"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.out.size(), kSaveFileSize);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("-")));

    const ToolRun fromStdin = run({"-o", "in.sqd", "-m", "-"}, "a.sqd\t0\n");
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(std::filesystem::file_size(dir_.file("in.sqd")), kSaveFileSize);

    const ToolRun built = run({"-o", "-", "-b", "-"}, "-\tT\ta.sqd\t1\t4\n");
    EXPECT_EQ(built.status, 0);
    EXPECT_EQ(built.out.size(), kSaveFileSize);

    // Two saves made within the same second differ only if their teams do;
    // the date stamp alone may move on between runs, so compare the listing.
    writeFileBytes(dir_.file("stdout.sqd"), std::vector<std::uint8_t>(toStdout.out.begin(), toStdout.out.end()));
    EXPECT_EQ(run({"-l", "stdout.sqd"}).out.substr(10), run({"-l", "file.sqd"}).out.substr(8));
}

TEST_F(StandardStreams, HyphenAfterListingReadsASaveFromStandardInput) {
    const std::string input = text(save_);
    EXPECT_EQ(run({"-l", "-"}, input).out, "-\t0\t0\t1\t1\t4\t-1\t-1\tP1\tAlpha\tU0\tU1\t\n");
    EXPECT_EQ(run({"-k", "a.sqd", "-"}, input).out, "a.sqd\t0\t1\tU0\na.sqd\t1\t4\tU1\n-\t0\t1\tU0\n-\t1\t4\tU1\n");
}

TEST_F(StandardStreams, AFileNamedHyphenIsReachedAsDotSlashHyphen) {
    writeFileBytes(dir_.file("-"), save_);
    EXPECT_EQ(run({"-l", "./-"}).out, "./-\t0\t0\t1\t1\t4\t-1\t-1\tP1\tAlpha\tU0\tU1\t\n");
    const ToolRun written = run({"-o", "./-", "-l", "a.sqd"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(fromTextMode(text(readFileBytes(dir_.file("-")))), "a.sqd\t0\t0\t1\t1\t4\t-1\t-1\tP1\tAlpha\tU0\tU1\t\n");
}

}  // namespace

}  // namespace rostrix
