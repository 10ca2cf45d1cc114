// What the Windows build must do where Windows differs: a save file on
// standard output passes unchanged through a stream that is text by default,
// listings and messages end their lines with CRLF, scripts are read whole
// (CRLF, LF, a lone CR and a 0x1A byte), paths are Shift_JIS under code page
// 932, error texts are the C runtime's own, closed standard streams fail
// when used, and an existing output is replaced only by complete content,
// keeping what the file was, waits for a program that holds it and else
// writes over it in place, takes a path near MAX_PATH, and a run killed
// with taskkill /f leaves no temporary file. Output bytes are compared raw
// here.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/process.h"
#include "samples/save_builder.h"
#include "fixtures/save_digest.h"
#include "fixtures/tool_state.h"
#include "sqd/layout.h"

namespace rostrix {
namespace {

struct RawRun {
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
    int status;
};

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<std::uint8_t> asBytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// Runs the executable in the current directory, `input` on standard input.
RawRun rawRun(const std::vector<std::string>& args, const std::string& input = "") {
    TempDir io;
    writeFileBytes(io.file("in"), asBytes(input));
    std::vector<std::string> command{toolPath()};
    command.insert(command.end(), args.begin(), args.end());
    const int status = runProgram(command, io.file("in"), io.file("out"), io.file("err"));
    return {asText(readFileBytes(io.file("out"))), asText(readFileBytes(io.file("err"))), status};
}

std::string crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string message(const char* frame, const std::string& path, int error) {
    return crlf(frame + path + std::strerror(error) + "\n");
}

// The save made from `script`, stamped with one day so that runs compare.
std::string stamped(const std::string& save) { return stampedOn(save, 126, 1, 1); }

// Starts "rostrix -o out.sqd -m" with standard input from `in` and standard
// output and error to the file `errPath`, with the creation `flags`; closes
// `in` in this process. false when it cannot be started.
bool startScriptRun(HANDLE in, const std::string& errPath, DWORD flags, PROCESS_INFORMATION* process) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = err;
    startup.hStdError = err;
    std::string commandLine = "rostrix -o out.sqd -m";
    const bool started = err != INVALID_HANDLE_VALUE &&
                         CreateProcessA(toolPath().c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                        nullptr, &startup, process);
    CloseHandle(in);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    return started;
}

class WindowsStreams : public ::testing::Test {
protected:
    void SetUp() override {
        // A team name holding 0x1A, and unit patterns holding every byte
        // value: what a text-mode stream would cut short or change.
        SaveBuilder save;
        save.player("Owner").unit(0, "U0", 1).unit(1, "U1", 2).unit(2, "U2", 3);
        save.team(0, "Alpha", "P1", 1).slot(0, 0, 0, 1).slot(0, 1, 1, 4);
        save.team(1, "B\x1A" "eta", "P2", 2).slot(1, 2, 2, 7);
        save.writeTo(dir_.file("a.sqd"));
        std::filesystem::create_directory(dir_.file("dir"));
    }

    // Names of the files a replaced or kept output left beside it.
    std::set<std::string> leftovers() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".rostrix-") != std::string::npos) names.insert(name);
        }
        return names;
    }

    TempDir dir_;
    WorkingDirectory inside_{dir_.path()};
};

const std::string kTeamLines =
    "a.sqd\t0\t0\t1\t1\t4\t-1\t-1\tP1\tAlpha\tU0\tU1\t\n"
    "a.sqd\t1\t-1\t-1\t-1\t-1\t2\t7\tP2\tB\x1A" "eta\t\t\tU2\n";
const std::string kUnitLines = "a.sqd\t0\t1\tU0\na.sqd\t1\t4\tU1\na.sqd\t2\t7\tU2\n";

TEST_F(WindowsStreams, SaveOnStandardOutputIsTheFileItWritesWithO) {
    const std::string script = "a.sqd\t1\na.sqd\t0\n";
    const RawRun piped = rawRun({"-m"}, script);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.status, 0);
    ASSERT_EQ(piped.out.size(), kSaveFileSize) << "the stream changed the save";
    const RawRun named = rawRun({"-o", "out.sqd", "-m"}, script);
    EXPECT_EQ(named.status, 0);
    EXPECT_TRUE(stamped(piped.out) == stamped(asText(readFileBytes("out.sqd"))));
    // The -b save too, and a script named on the command line.
    writeFileBytes("vek.txt", asBytes("P\tDuo\ta.sqd\t0\t4\ta.sqd\t1\t4\n"));
    const RawRun built = rawRun({"-rv", "-b", "vek.txt"});
    EXPECT_EQ(built.status, 0);
    ASSERT_EQ(built.out.size(), kSaveFileSize);
    EXPECT_EQ(rawRun({"-rv", "-o", "out.sqd", "-b", "vek.txt"}).status, 0);
    EXPECT_TRUE(stamped(built.out) == stamped(asText(readFileBytes("out.sqd"))));
}

TEST_F(WindowsStreams, ListingsAndMessagesEndLinesWithCrlf) {
    EXPECT_EQ(rawRun({"-l", "a.sqd"}).out, crlf(kTeamLines));
    EXPECT_EQ(rawRun({"-k", "a.sqd"}).out, crlf(kUnitLines));
    EXPECT_EQ(rawRun({"-o", "list.txt", "-l", "a.sqd"}).status, 0);
    EXPECT_EQ(asText(readFileBytes("list.txt")), crlf(kTeamLines));
    const RawRun verbose = rawRun({"-V", "-l", "a.sqd"});
    EXPECT_NE(verbose.err.find("Dump Team data\r\n"), std::string::npos);
    EXPECT_EQ(verbose.err, crlf(fromTextMode(verbose.err)));
    // A save read from standard input is read as bytes: 0x1A ends nothing.
    std::string piped = crlf(kTeamLines);
    for (std::size_t at = piped.find("a.sqd"); at != std::string::npos; at = piped.find("a.sqd", at)) {
        piped.replace(at, 5, "-");
    }
    EXPECT_EQ(rawRun({"-l", "-"}, asText(readFileBytes("a.sqd"))).out, piped);
}

struct ScriptForm {
    const char* name;
    const char* task;
    std::string script;  // as given
    std::string plain;   // the LF script it must be read as
};

TEST_F(WindowsStreams, ScriptsReadWholeWhateverTheirLineEnds) {
    const std::string team = "a.sqd\t1\na.sqd\t0\n";
    const std::string vek = "P\tDuo\ta.sqd\t0\t4\ta.sqd\t1\t4\n-\tN\ta.sqd\t2\t0\n";
    const std::vector<ScriptForm> forms = {
        {"TeamCrlf", "-m", "a.sqd\t1\r\na.sqd\t0\r\n", team},
        {"VekCrlf", "-b", "P\tDuo\ta.sqd\t0\t4\ta.sqd\t1\t4\r\n-\tN\ta.sqd\t2\t0\r\n", vek},
        // A lone CR separates columns, as on every system: one line.
        {"TeamLoneCr", "-m", "a.sqd\t1\ra.sqd\t0\r", "a.sqd\t1\n"},
        {"VekLoneCr", "-b", "-\tN\ta.sqd\t2\t0\r-\tM\ta.sqd\t0\t4\r", "-\tN\ta.sqd\t2\t0\t-\tM\n"},
        // 0x1A, the end of a text file to the C runtime, is a byte like any
        // other: in a comment, and in a team name.
        {"TeamEofByteInComment", "-m", "# \x1A\na.sqd\t1\na.sqd\t0\n", team},
        {"VekEofByteInName", "-b", "P\tD\x1Ao\ta.sqd\t0\t4\n-\tN\ta.sqd\t2\t0\n",
         "P\tD\x1Ao\ta.sqd\t0\t4\n-\tN\ta.sqd\t2\t0\n"},
    };
    for (const ScriptForm& f : forms) {
        SCOPED_TRACE(f.name);
        writeFileBytes("plain.txt", asBytes(f.plain));
        const RawRun plain = rawRun({f.task, "plain.txt"});
        ASSERT_EQ(plain.out.size(), kSaveFileSize);
        writeFileBytes("given.txt", asBytes(f.script));
        const RawRun named = rawRun({f.task, "given.txt"});
        const RawRun piped = rawRun({f.task}, f.script);
        // Read as one line, the lone-CR vek-script names a file "-" that
        // is not there, as its plain form does: both say so and exit 1.
        EXPECT_EQ(named.status, plain.status);
        EXPECT_EQ(piped.status, plain.status);
        EXPECT_TRUE(stamped(named.out) == stamped(plain.out));
        EXPECT_TRUE(stamped(piped.out) == stamped(plain.out));
    }
    // The name with 0x1A reaches the save whole.
    writeFileBytes("given.txt", asBytes("P\tD\x1Ao\ta.sqd\t0\t4\n"));
    EXPECT_EQ(rawRun({"-o", "out.sqd", "-b", "given.txt"}).status, 0);
    EXPECT_EQ(rawRun({"-k", "out.sqd"}).out, crlf("out.sqd\t0\t4\tU0\n"));
    EXPECT_NE(rawRun({"-l", "out.sqd"}).out.find("\tP\tD\x1Ao\tU0"), std::string::npos);
}

TEST_F(WindowsStreams, ShiftJisPathsUnderCodePage932) {
    ASSERT_EQ(GetACP(), 932u) << "run under a Japanese locale (scripts/windows.sh sets one for Wine)";
    // 表 is 0x95 0x5C: its second byte is a backslash to anyone who reads
    // the path byte by byte.
    const std::string folder = "\x95\x5c";
    const std::string save = folder + "\\\x83\x5c\x83\x93.sqd";  // 表\ソン.sqd
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA("a.sqd", save.c_str(), TRUE));
    const RawRun listed = rawRun({"-l", save});
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out.substr(0, save.size() + 3), save + "\t0\t");
    // A script naming it, and an output of that name replaced in place.
    const RawRun made = rawRun({"-o", save, "-m"}, save + "\t1\r\n" + save + "\t0\r\n");
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(rawRun({"-k", save}).out, crlf(save + "\t0\t7\tU2\n" + save + "\t1\t1\tU0\n" + save + "\t2\t4\tU1\n"));
    std::set<std::string> inFolder;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        if (entry.is_directory()) {
            for (const auto& inner : std::filesystem::directory_iterator(entry.path())) {
                inFolder.insert(inner.path().filename().string());
            }
        }
    }
    EXPECT_EQ(inFolder.size(), 1u) << "a temporary file was left behind";
}

// Seventeen teams, one more than a save file holds.
std::string manyTeams() {
    std::string script;
    for (int n = 0; n < 17; ++n) script += n % 2 == 0 ? "a.sqd\t0\n" : "a.sqd\t1\n";
    return script;
}

struct Failure {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    int status;
};

TEST_F(WindowsStreams, FailuresGiveTheRuntimesTextsAndTheExitStatuses) {
    const std::vector<Failure> failures = {
        {"ListMissing", {"-l", "missing.sqd"}, message("fail to open ", "missing.sqd : ", ENOENT), 1},
        // A source that cannot be read is passed over, and its line named; a
        // script with no team left writes nothing and says so.
        {"MissingSource", {"-o", "out.sqd", "-m", "-"},
         message("fail to open ", "missing.sqd : ", ENOENT) +
             crlf("skipped line 1: missing.sqd could not be read\nno team data!\n"),
         1},
        {"MissingScript", {"-m", "missing.txt"}, message("fail to fopen ", "missing.txt in main :", ENOENT), 255},
        // The open itself fails here: a directory opens as no file.
        {"DirectoryAsTeamScript", {"-m", "dir"}, message("fail to fopen ", "dir in main :", EACCES), 255},
        {"DirectoryAsVekScript", {"-b", "dir"}, message("fail to fopen ", "dir in main :", EACCES), 255},
        {"ListDirectory", {"-l", "dir"}, message("fail to open ", "dir : ", EACCES), 1},
        {"OutputIsDirectory", {"-o", "dir", "-l", "a.sqd"}, message("fail to fopen ", "dir in main : ", EACCES), 255},
        {"NoTeamInScript", {"-o", "out.sqd", "-m", "-"},
         crlf("skipped line 1: no team 16 (a save has teams 0 to 15)\nno team data!\n"), 1},
        {"TooManyTeams", {"-o", "out.sqd", "-m", "-"}, crlf("Too many Team or VEK data!\nTask aborted.\nno team data!\n"),
         1},
        {"Success", {"-o", "out.sqd", "-m", "-"}, "", 0},
    };
    const std::map<std::string, std::string> inputs = {
        {"MissingSource", "missing.sqd\t0\n"},
        {"NoTeamInScript", "a.sqd\t16\n"},
        {"TooManyTeams", manyTeams()},
        {"Success", "a.sqd\t0\n"}};
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        const auto input = inputs.find(f.name);
        const RawRun run = rawRun(f.args, input == inputs.end() ? "" : input->second);
        EXPECT_EQ(run.err, f.err);
        EXPECT_EQ(run.status, f.status);
    }
}

// A player's batch file tests a run the way cmd allows: `if errorlevel 1`
// takes every exit status of 1 or more, and sees no negative one.
TEST_F(WindowsStreams, CmdSeesEveryFailureThroughErrorlevel) {
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    const struct {
        const char* name;
        std::string arguments;
        std::string shown;  // what the batch file prints
    } runs[] = {
        {"a missing script", "-m missing.txt", "status 255\r\nfailed\r\n"},
        {"an output that cannot be opened", "-o dir -l a.sqd", "status 255\r\nfailed\r\n"},
        {"a file that cannot be read", "-l missing.sqd", "status 1\r\nfailed\r\n"},
        {"a listing", "-o list.txt -l a.sqd", "status 0\r\nOK\r\n"},
    };
    TempDir io;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const std::string batch = "@echo off\r\n\"" + toolPath() + "\" " + run.arguments +
                                  "\r\necho status %ERRORLEVEL%\r\nif errorlevel 1 (echo failed) else (echo OK)\r\n";
        writeFileBytes("run.bat", asBytes(batch));
        runProgram({std::string(system) + "\\cmd.exe", "/c", "run.bat"}, "", io.file("out"), io.file("err"));
        EXPECT_EQ(asText(readFileBytes(io.file("out"))), run.shown);
    }
    // --help says so, and points to what a Windows player has.
    const std::string help = rawRun({"--help"}).out;
    EXPECT_NE(help.find("255  the script or the output could not be opened"), std::string::npos);
    EXPECT_NE(help.find("README.txt, beside rostrix.exe, shows how to use it"), std::string::npos) << help;
    EXPECT_EQ(help.find("man rostrix"), std::string::npos);
}

TEST_F(WindowsStreams, AnExistingOutputIsReplacedWholeOrKept) {
    const std::string old = "an earlier listing\r\n";
    writeFileBytes("out.sqd", asBytes(old));
    // An assembly that gives up leaves the old file.
    for (const std::string& script : {std::string("a.sqd\t16\n"), manyTeams()}) {
        EXPECT_EQ(rawRun({"-o", "out.sqd", "-m"}, script).out, "");
        EXPECT_TRUE(asText(readFileBytes("out.sqd")) == old);
        EXPECT_EQ(leftovers(), std::set<std::string>{});
    }
    // A complete one replaces it.
    EXPECT_EQ(rawRun({"-o", "out.sqd", "-m"}, "a.sqd\t0\n").status, 0);
    EXPECT_EQ(readFileBytes("out.sqd").size(), kSaveFileSize);
    EXPECT_EQ(leftovers(), std::set<std::string>{});
    // So does a listing, in text.
    EXPECT_EQ(rawRun({"-o", "out.sqd", "-l", "a.sqd"}).status, 0);
    EXPECT_EQ(asText(readFileBytes("out.sqd")), crlf(kTeamLines));
    EXPECT_EQ(leftovers(), std::set<std::string>{});
}

// Two runs that write one missing output at once (two scripts of an
// organiser, a double click) each end with a whole save there.
TEST_F(WindowsStreams, TwoRunsWithOneOutputEachLeaveAWholeSave) {
    writeFileBytes("one.txt", asBytes("a.sqd\t0\n"));
    writeFileBytes("two.txt", asBytes("a.sqd\t1\n"));
    ASSERT_EQ(rawRun({"-o", "one.sqd", "-m", "one.txt"}).status, 0);
    ASSERT_EQ(rawRun({"-o", "two.sqd", "-m", "two.txt"}).status, 0);
    const std::string one = stamped(asText(readFileBytes("one.sqd")));
    const std::string two = stamped(asText(readFileBytes("two.sqd")));
    TempDir io;
    int failed = 0;
    std::string firstFailure;
    // Fewer rounds than on Linux: each start under Wine takes a good part of
    // a second.
    for (int round = 0; round < 100; ++round) {
        std::filesystem::remove("out.sqd");
        int statusOne = -1;
        int statusTwo = -1;
        std::thread other([&] {
            statusTwo = runProgram({toolPath(), "-o", "out.sqd", "-m", "two.txt"}, "", io.file("out2"), io.file("err2"));
        });
        statusOne = runProgram({toolPath(), "-o", "out.sqd", "-m", "one.txt"}, "", io.file("out1"), io.file("err1"));
        other.join();
        const bool exists = std::filesystem::exists("out.sqd");
        const std::string made = exists ? stamped(asText(readFileBytes("out.sqd"))) : std::string();
        if (statusOne != 0 || statusTwo != 0 || (made != one && made != two) || !leftovers().empty()) {
            if (failed++ == 0) {
                firstFailure = "round " + std::to_string(round) + ": exit " + std::to_string(statusOne) + " and " +
                               std::to_string(statusTwo) + (exists ? "" : ", no output") + "; " +
                               asText(readFileBytes(io.file("err1"))) + asText(readFileBytes(io.file("err2")));
            }
        }
    }
    EXPECT_EQ(failed, 0) << firstFailure;
}

// Started with no standard streams at all (as a program may start it), the
// tool still makes the whole save file, and the messages of -V go nowhere,
// not into it.
TEST_F(WindowsStreams, ClosedStandardStreamsLendNothingToTheOutput) {
    writeFileBytes("team.txt", asBytes("a.sqd\t1\na.sqd\t0\n"));
    const int status = runProgram({toolPath(), "-V", "-o", "out.sqd", "-m", "team.txt"}, "", "", "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFileBytes("out.sqd").size(), kSaveFileSize);
    EXPECT_EQ(rawRun({"-l", "out.sqd"}).out,
              crlf("out.sqd\t0\t-1\t-1\t-1\t-1\t0\t7\tP2\tB\x1A" "eta\t\t\tU2\n"
                   "out.sqd\t1\t1\t1\t2\t4\t-1\t-1\tP1\tAlpha\tU0\tU1\t\n"));
}

struct ClosedStream {
    const char* name;
    std::vector<std::string> args;
    const char* closed;  // "in" or "out"
    std::string err;
    int status;
};

// A closed standard stream fails wherever it is used, as it would without
// the null device that keeps its place.
TEST_F(WindowsStreams, ClosedStandardStreamsFailWhenUsed) {
    writeFileBytes("team.txt", asBytes("a.sqd\t0\n"));
    const std::string old = "an earlier save\r\n";
    const std::vector<ClosedStream> cases = {
        {"ScriptOnClosedInput", {"-o", "out.sqd", "-m"}, "in",
         crlf("fail to read script : " + std::string(std::strerror(EBADF)) + "\ntask aborted.\n"), 1},
        {"ListingToClosedOutput", {"-l", "a.sqd"}, "out", message("fail to fclose ", "stdout in main : ", EBADF), 1},
        {"VersionToClosedOutput", {"-v"}, "out", message("fail to fclose ", "stdout in main : ", EBADF), 1},
        {"SaveToClosedOutput", {"-m", "team.txt"}, "out",
         crlf("fail to fwrite in saveSQDBLOCK : " + std::string(std::strerror(EBADF)) + "\ntask aborted.\n"), 1},
    };
    for (const ClosedStream& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes("out.sqd", asBytes(old));
        TempDir io;
        writeFileBytes(io.file("in"), {});
        std::vector<std::string> command{toolPath()};
        command.insert(command.end(), c.args.begin(), c.args.end());
        const std::string closed = c.closed;
        const int status = runProgram(command, closed == "in" ? "" : io.file("in"),
                                      closed == "out" ? "" : io.file("out"), io.file("err"));
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(asText(readFileBytes(io.file("err"))), c.err);
        EXPECT_TRUE(asText(readFileBytes("out.sqd")) == old);
        EXPECT_EQ(leftovers(), std::set<std::string>{});
    }
}

// Creation time, as a number.
ULONGLONG createdAt(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.ftCreationTime.dwHighDateTime) << 32) | data.ftCreationTime.dwLowDateTime;
}

TEST_F(WindowsStreams, AReplacedOutputKeepsItsAttributesAndCreationTime) {
    writeFileBytes("out.sqd", asBytes("an earlier save\r\n"));
    // Set on the old file, kept by the new one.
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesA("out.sqd", attributes));
    const HANDLE file = CreateFileA("out.sqd", FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME past;
    past.dwHighDateTime = 0x01D00000;  // in 2014
    past.dwLowDateTime = 0;
    const bool timeSet = SetFileTime(file, &past, nullptr, nullptr) != 0;
    CloseHandle(file);
    // Wine keeps no creation time of its own (it shows one the Linux file
    // system has): only where the one set reads back is it compared.
    const ULONGLONG created = createdAt("out.sqd");
    const bool timeKept = timeSet && created == (static_cast<ULONGLONG>(past.dwHighDateTime) << 32);

    EXPECT_EQ(rawRun({"-o", "out.sqd", "-l", "a.sqd"}).status, 0);
    EXPECT_EQ(asText(readFileBytes("out.sqd")), crlf(kTeamLines));
    EXPECT_EQ(GetFileAttributesA("out.sqd") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), FILE_ATTRIBUTE_HIDDEN);
    if (timeKept) {
        EXPECT_EQ(createdAt("out.sqd"), created);
    }
    EXPECT_EQ(leftovers(), std::set<std::string>{});
}

TEST_F(WindowsStreams, AnOutputHeldByAnotherProgramIsReplacedOnceReleasedOrWrittenInPlace) {
    const std::string old = "an earlier save\r\n";
    const std::string script = "a.sqd\t0\n";
    // Held without FILE_SHARE_DELETE, as a game or a virus scanner may hold
    // it: no file can take its place meanwhile.
    const auto hold = [] {
        return CreateFileA("out.sqd", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    };

    writeFileBytes("out.sqd", asBytes(old));
    HANDLE held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
        Sleep(400);
        CloseHandle(held);
    });
    const RawRun waited = rawRun({"-o", "out.sqd", "-m"}, script);
    release.join();
    EXPECT_EQ(waited.err, "");
    EXPECT_EQ(waited.status, 0);
    EXPECT_EQ(readFileBytes("out.sqd").size(), kSaveFileSize);
    EXPECT_EQ(leftovers(), std::set<std::string>{});

    // Held all along: once whole, the content is written over it in place,
    // as a shell's > would write it, since the holder lets others write.
    writeFileBytes("out.sqd", asBytes(old));
    held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const RawRun inPlace = rawRun({"-o", "out.sqd", "-m"}, script);
    CloseHandle(held);
    EXPECT_EQ(inPlace.err, "");
    EXPECT_EQ(inPlace.status, 0);
    EXPECT_TRUE(stamped(asText(readFileBytes("out.sqd"))) == stamped(rawRun({"-m"}, script).out));
    EXPECT_EQ(leftovers(), std::set<std::string>{});
}

TEST_F(WindowsStreams, AnOutputNearMaxPathIsReplacedWhole) {
    // A folder whose full path leaves the output 250 characters long: the
    // temporary name beside it passes MAX_PATH.
    const std::string here = std::filesystem::current_path().string();
    ASSERT_LT(here.size(), 200u);
    const std::string folder = here + "\\" + std::string(250 - 6 - here.size() - 1, 'd');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string save = folder + "\\a.sqd";
    ASSERT_EQ(save.size(), 250u);
    ASSERT_TRUE(CopyFileA("a.sqd", save.c_str(), FALSE));
    // Edited in place from itself, and made anew.
    const RawRun edited = rawRun({"-o", save, "-m"}, save + "\t1\n" + save + "\t0\n");
    EXPECT_EQ(edited.err, "");
    EXPECT_EQ(edited.status, 0);
    EXPECT_EQ(rawRun({"-k", save}).out, crlf(save + "\t0\t7\tU2\n" + save + "\t1\t1\tU0\n" + save + "\t2\t4\tU1\n"));
    const std::string made = folder + "\\b.sqd";
    const RawRun fresh = rawRun({"-o", made, "-m"}, save + "\t1\n");
    EXPECT_EQ(fresh.err, "");
    EXPECT_EQ(fresh.status, 0);
    EXPECT_EQ(readFileBytes(made).size(), kSaveFileSize);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.sqd", "b.sqd"})) << "a temporary file was left behind";
}

TEST_F(WindowsStreams, ARunEndedByTaskkillLeavesNoTemporaryFile) {
    const std::string old = "an earlier save\r\n";
    writeFileBytes("out.sqd", asBytes(old));
    TempDir io;
    // The script comes through a pipe that stays open: the run waits for it
    // with its output started.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(startScriptRun(readEnd, io.file("err"), 0, &process));
    DWORD written = 0;
    WriteFile(writeEnd, "a.sqd\t0\n", 8, &written, nullptr);
    for (int tries = 0; tries < 500 && leftovers().empty(); ++tries) Sleep(10);
    EXPECT_EQ(leftovers().size(), 1u) << "the run did not start its output";

    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    const int killed = runProgram({std::string(system) + "\\taskkill.exe", "/f", "/pid",
                                   std::to_string(process.dwProcessId)},
                                  "", io.file("taskkill.out"), io.file("taskkill.err"));
    EXPECT_EQ(killed, 0) << asText(readFileBytes(io.file("taskkill.out")));
    if (killed != 0) TerminateProcess(process.hProcess, 1);
    // The run waits for the rest of its script: only the kill ends it.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(writeEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_TRUE(asText(readFileBytes("out.sqd")) == old);
    EXPECT_EQ(leftovers(), std::set<std::string>{});
}

TEST_F(WindowsStreams, CtrlBreakWhileASaveIsReplacedLeavesTheOldOrTheWholeNewSave) {
    // Ctrl+Break reaches the processes of a group that share this console.
    if (GetConsoleWindow() == nullptr && !AllocConsole()) GTEST_SKIP() << "no console to send Ctrl+Break through";
    const RawRun reference = rawRun({"-o", "made.sqd", "-m"}, "a.sqd\t1\na.sqd\t0\n");
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string made = stamped(asText(readFileBytes("made.sqd")));
    const std::string old = asText(readFileBytes("a.sqd"));
    TempDir io;
    int interrupted = 0;
    int replaced = 0;
    // The break comes ever later, from before the new save is made to after
    // it has taken the save's place; each time it keeps coming until the run
    // ends.
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFileBytes("out.sqd", asBytes(old));
        writeFileBytes(io.file("in"), asBytes("a.sqd\t1\na.sqd\t0\n"));
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE in = CreateFileA(io.file("in").c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(in, INVALID_HANDLE_VALUE);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(startScriptRun(in, io.file("err"), CREATE_NEW_PROCESS_GROUP, &process));
        Sleep(static_cast<DWORD>(round * 4));
        while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId);
            Sleep(1);
        }
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        const std::string now = asText(readFileBytes("out.sqd"));
        const bool isOld = now == old;
        const bool isNew = stamped(now) == made;
        EXPECT_TRUE(isOld || isNew) << "exit " << status << ": neither the old save nor the whole new one";
        EXPECT_EQ(leftovers(), std::set<std::string>{});
        if (status != 0) ++interrupted;
        if (isNew) ++replaced;
    }
    // Wine passes no console event to a process group it starts this way:
    // there every run ends by itself, and nothing above was tried.
    if (interrupted == 0) GTEST_SKIP() << "Ctrl+Break never reached the runs (" << replaced << " of 24 replaced)";
}

}  // namespace
}  // namespace rostrix
