// The -o output is replaced only by complete content, end to end with the
// real executable in surroundings that need POSIX to set up: runs cut short
// by a signal or a file-size limit, a FIFO as the script, closed standard
// streams, a memory limit, a terminal as standard output, files reached
// through /dev/fd, other names and other owners, folders where no file can
// be made or replaced, full file systems.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "samples/save_builder.h"
#include "fixtures/save_digest.h"
#include "fixtures/tool_state.h"
#include "sqd/layout.h"

namespace rostrix {

namespace {

namespace fs = std::filesystem;

// How the child is set up before the tool starts in it.
struct Surroundings {
    std::string directory;         // the working directory
    std::string streams;           // where standard output and error are kept
    std::string input = "/dev/null";  // standard input
    std::string output;            // standard output (a file), or empty for a scratch file
    bool appendOutput = false;     // standard output opened to append (>>)
    bool closeInput = false;       // standard input closed (<&-)
    bool closeOutput = false;      // standard output closed (>&-)
    bool closeError = false;       // standard error closed (2>&-)
    rlim_t fileSizeLimit = RLIM_INFINITY;     // ulimit -f, in bytes
    rlim_t addressSpaceLimit = RLIM_INFINITY;  // ulimit -v, in bytes
    bool ignoreFileSizeSignal = false;  // SIGXFSZ ignored: an over-long write fails instead
    bool asNobody = false;         // run as the user and group nobody, in no other group
    std::string tmpdir;            // TMPDIR, when not the test's own
    std::string asanOptions;       // ASAN_OPTIONS, when set
    std::vector<std::string> wrapper;  // a program that runs the tool (strace), with its arguments
};

// The signals whose default action ends the process, which the tool catches
// to remove its temporary file; each at its default in the child.
const std::vector<int> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGALRM,
                                         SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// Starts the tool with `args`; the caller waits for it. Standard error goes to
// streams/err unless closed; standard output to `output` or streams/stdout.
pid_t startTool(const std::vector<std::string>& args, const Surroundings& s) {
    std::vector<std::string> copies = s.wrapper;
    copies.push_back(toolPath());
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out = s.output.empty() ? s.streams + "/stdout" : s.output;
    const std::string err = s.streams + "/err";
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        if ((!s.tmpdir.empty() && variable.rfind("TMPDIR=", 0) == 0) ||
            (!s.asanOptions.empty() && variable.rfind("ASAN_OPTIONS=", 0) == 0)) {
            continue;
        }
        variables.push_back(variable);
    }
    if (!s.tmpdir.empty()) variables.push_back("TMPDIR=" + s.tmpdir);
    if (!s.asanOptions.empty()) variables.push_back("ASAN_OPTIONS=" + s.asanOptions);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child != 0) return child;
    // The child: only async-signal-safe calls from here on.
    if (::chdir(s.directory.c_str()) != 0) ::_exit(127);
    const int in = ::open(s.input.c_str(), O_RDONLY);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | (s.appendOutput ? O_APPEND : O_TRUNC), 0644);
    if (in < 0 || outFd < 0 || ::dup2(in, 0) < 0 || ::dup2(outFd, 1) < 0) ::_exit(127);
    if (s.closeError) {
        ::close(2);
    } else {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errFd < 0 || ::dup2(errFd, 2) < 0) ::_exit(127);
    }
    // Closed last, so that no file opened above takes their place.
    if (s.closeInput) ::close(0);
    if (s.closeOutput) ::close(1);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = s.fileSizeLimit;
    if (s.fileSizeLimit != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max = s.addressSpaceLimit;
    if (s.addressSpaceLimit != RLIM_INFINITY) ::setrlimit(RLIMIT_AS, &limit);
    ::signal(SIGXFSZ, s.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
    for (const int signal : kEndingSignals) ::signal(signal, SIG_DFL);
    if (s.asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

// The exit status as a shell shows it: 128 + the signal for a killed run.
int waitTool(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runIn(const std::vector<std::string>& args, const Surroundings& s) { return waitTool(startTool(args, s)); }

// Whether the user nobody may run the tool where it was built: a build in a
// folder closed to other users (a private temporary folder, a home) is not.
bool nobodyCanRunTheTool() {
    const std::string exe = toolPath();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        ::_exit(::access(exe.c_str(), X_OK) == 0 ? 0 : 1);
    }
    return child > 0 && waitTool(child) == 0;
}

std::string fileText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const std::string& path, const std::string& text) {
    writeFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A save with the date stamps of one day, so that saves made on other days
// compare.
std::string stamped(const std::vector<std::uint8_t>& save) {
    return stampedOn(std::string(save.begin(), save.end()), 126, 1, 1);
}

SaveBuilder source() {
    SaveBuilder save;
    save.player("Owner");
    save.unit(0, "U0", 1).unit(1, "U1", 2).unit(2, "U2", 3);
    save.team(0, "Alpha", "P1", 1).slot(0, 0, 0, 1).slot(0, 1, 1, 4);
    save.team(1, "Beta", "P2", 2).slot(1, 0, 2, 7);
    return save;
}

class SafeOutput : public ::testing::Test {
protected:
    void SetUp() override {
        source().writeTo(dir_.file("a.sqd"));
        writeText(dir_.file("team.txt"), "a.sqd\t0\na.sqd\t1\n");
        fs::create_directory(dir_.file("dir"));
        std::string seventeen;
        for (int n = 0; n < 17; ++n) seventeen += "a.sqd\t0\n";
        writeText(dir_.file("seventeen.txt"), seventeen);
        writeText(dir_.file("none.txt"), "# nothing\n");
        writeText(dir_.file("vek.txt"), "-\tV\ta.sqd\t0\t4\n");
        // What the output holds before each run: an older save, 0600.
        SaveBuilder old;
        old.player("Old").unit(0, "OLD", 9).team(0, "Kept", "P", 9).slot(0, 0, 0, 4);
        oldSave_ = old.bytes();
    }

    Surroundings here() const {
        Surroundings s;
        s.directory = dir_.path();
        s.streams = io_.path();
        return s;
    }

    // The names in the directory, for spotting a file left behind.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_.path())) found.insert(entry.path().filename().string());
        return found;
    }

    void putOldOutput() {
        writeFileBytes(dir_.file("out.sqd"), oldSave_);
        fs::permissions(dir_.file("out.sqd"), fs::perms::owner_read | fs::perms::owner_write);
    }

    // What "-m swap.txt", the two teams of source() swapped, makes where
    // nothing is in the way, stamped.
    std::string swappedSave() const {
        TempDir reference;
        source().writeTo(reference.file("a.sqd"));
        writeText(reference.file("swap.txt"), "a.sqd\t1\na.sqd\t0\n");
        Surroundings plain = here();
        plain.directory = reference.path();
        if (runIn({"-o", "made.sqd", "-m", "swap.txt"}, plain) != 0) ADD_FAILURE() << "the reference save failed";
        return stamped(readFileBytes(reference.file("made.sqd")));
    }

    // Others (the user nobody) may pass through the scratch folders, not
    // list them.
    void letOthersThrough() const {
        fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
        fs::permissions(io_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    }

    std::string err() const { return fileText(io_.file("err")); }
    std::string out() const { return fileText(io_.file("stdout")); }

    TempDir dir_;
    TempDir io_;
    std::vector<std::uint8_t> oldSave_;
};

// One way for a run to end without complete content.
struct Interruption {
    const char* name;
    std::vector<std::string> args;
    int status;          // as today: the run's own status, or 128 + the signal
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool ignoreFileSizeSignal = false;
    int signal = 0;      // sent while the run waits for its script
    bool closeInput = false;
    bool closeError = false;
};

const std::vector<Interruption> kInterruptions = {
    {"capacity abort", {"-o", "out.sqd", "-m", "seventeen.txt"}, 1},
    {"no team data", {"-o", "out.sqd", "-m", "none.txt"}, 1},
    {"unreadable script", {"-o", "out.sqd", "-b", "dir"}, 1},
    // A write that fails (as on a full disk) ends the task with an error.
    {"failed write", {"-o", "out.sqd", "-m", "team.txt"}, 1, 100000, true},
    {"file size limit", {"-o", "out.sqd", "-m", "team.txt"}, 128 + SIGXFSZ, 100000},
    {"listing over the file size limit", {"-o", "out.sqd", "-l", "a.sqd", "a.sqd", "a.sqd", "a.sqd"}, 128 + SIGXFSZ, 100},
    {"SIGINT", {"-o", "out.sqd", "-m", "script.fifo"}, 128 + SIGINT, RLIM_INFINITY, false, SIGINT},
    {"SIGTERM", {"-o", "out.sqd", "-b", "script.fifo"}, 128 + SIGTERM, RLIM_INFINITY, false, SIGTERM},
    {"SIGHUP", {"-o", "out.sqd", "-m", "script.fifo"}, 128 + SIGHUP, RLIM_INFINITY, false, SIGHUP},
    {"SIGQUIT", {"-o", "out.sqd", "-m", "script.fifo"}, 128 + SIGQUIT, RLIM_INFINITY, false, SIGQUIT},
    // A reader of the messages that went away, as in 2>&1 | head -c0.
    {"SIGPIPE", {"-o", "out.sqd", "-m", "script.fifo"}, 128 + SIGPIPE, RLIM_INFINITY, false, SIGPIPE},
    {"SIGALRM", {"-o", "out.sqd", "-b", "script.fifo"}, 128 + SIGALRM, RLIM_INFINITY, false, SIGALRM},
    {"SIGUSR1", {"-o", "out.sqd", "-m", "script.fifo"}, 128 + SIGUSR1, RLIM_INFINITY, false, SIGUSR1},
    {"SIGUSR2", {"-o", "out.sqd", "-m", "script.fifo"}, 128 + SIGUSR2, RLIM_INFINITY, false, SIGUSR2},
    {"SIGXCPU", {"-o", "out.sqd", "-m", "script.fifo"}, 128 + SIGXCPU, RLIM_INFINITY, false, SIGXCPU},
    {"SIGVTALRM", {"-o", "out.sqd", "-m", "script.fifo"}, 128 + SIGVTALRM, RLIM_INFINITY, false, SIGVTALRM},
    {"SIGPROF", {"-o", "out.sqd", "-b", "script.fifo"}, 128 + SIGPROF, RLIM_INFINITY, false, SIGPROF},
    // A closed standard input is no empty script: the read fails.
    {.name = "closed standard input, -m", .args = {"-o", "out.sqd", "-m"}, .status = 1, .closeInput = true},
    {.name = "closed standard input, -b", .args = {"-o", "out.sqd", "-b"}, .status = 1, .closeInput = true},
    {.name = "closed standard error", .args = {"-o", "out.sqd", "-b", "dir"}, .status = 1, .closeError = true},
};

// Runs one interruption: with a signal, the script is a FIFO that gets one
// line, and the signal comes once the new content has been started.
int interrupt(const Interruption& c, Surroundings s, const std::string& dir) {
    s.fileSizeLimit = c.fileSizeLimit;
    s.ignoreFileSizeSignal = c.ignoreFileSizeSignal;
    s.closeInput = c.closeInput;
    s.closeError = c.closeError;
    if (c.signal == 0) return runIn(c.args, s);
    const std::string fifo = dir + "/script.fifo";
    ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    const pid_t child = startTool(c.args, s);
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    const std::string line = c.args[2] == "-m" ? "a.sqd\t0\n" : "-\t-\ta.sqd\t0\t4\n";
    if (::write(writer, line.data(), line.size()) < 0) ADD_FAILURE() << "cannot feed the script";
    // Wait until the output's new content has been started beside it.
    for (int tries = 0; tries < 500; ++tries) {
        bool started = false;
        for (const auto& entry : fs::directory_iterator(dir)) {
            started = started || entry.path().filename().string().rfind(".out.sqd.", 0) == 0;
        }
        if (started) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, c.signal);
    const int status = waitTool(child);
    ::close(writer);
    ::unlink(fifo.c_str());
    return status;
}

TEST_F(SafeOutput, ARunWithoutCompleteContentLeavesAnExistingOutputAsItWasAndNothingBeside) {
    for (const Interruption& c : kInterruptions) {
        SCOPED_TRACE(c.name);
        putOldOutput();
        const std::set<std::string> before = names();
        EXPECT_EQ(interrupt(c, here(), dir_.path()), c.status);
        EXPECT_EQ(readFileBytes(dir_.file("out.sqd")), oldSave_);
        EXPECT_EQ(fs::status(dir_.file("out.sqd")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(names(), before) << "a file was left beside the output";
    }
}

TEST_F(SafeOutput, ARunWithoutCompleteContentLeavesAMissingOutputMissing) {
    for (const Interruption& c : kInterruptions) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_.file("out.sqd"));
        const std::set<std::string> before = names();
        EXPECT_EQ(interrupt(c, here(), dir_.path()), c.status);
        EXPECT_FALSE(fs::exists(dir_.file("out.sqd")));
        EXPECT_EQ(names(), before) << "a file was left where there was none";
    }
}

TEST_F(SafeOutput, ANewOutputGetsTheModeOfAnyNewFile) {
    // As `> out.sqd` would make it: 0666 less the umask, whatever the
    // system says the umask is.
    const mode_t previous = ::umask(027);
    const int status = runIn({"-o", "new.sqd", "-m", "team.txt"}, here());
    ::umask(previous);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fs::status(dir_.file("new.sqd")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SafeOutput, ASaveIsRearrangedInPlaceThroughALinkKeepingItsMode) {
    // -m: the teams swapped, written back over the save they come from.
    fs::create_symlink("a.sqd", dir_.file("link.sqd"));
    // Not the mode a new temporary file gets.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(dir_.file("a.sqd"), mode);
    writeText(dir_.file("swap.txt"), "link.sqd\t1\nlink.sqd\t0\n");
    ASSERT_EQ(runIn({"-o", "link.sqd", "-m", "swap.txt"}, here()), 0);
    EXPECT_TRUE(fs::is_symlink(dir_.file("link.sqd")));
    EXPECT_EQ(fs::status(dir_.file("a.sqd")).permissions() & fs::perms::all, mode);
    ASSERT_EQ(runIn({"-l", "a.sqd"}, here()), 0);
    EXPECT_EQ(out(),
              "a.sqd\t0\t0\t7\t-1\t-1\t-1\t-1\tP2\tBeta\tU2\t\t\n"
              "a.sqd\t1\t1\t1\t2\t4\t-1\t-1\tP1\tAlpha\tU0\tU1\t\n");

    // -b: a vek-script that takes the save's own units.
    writeText(dir_.file("vek.txt"), "-\tNew\ta.sqd\t0\t2\ta.sqd\t2\t6\n");
    ASSERT_EQ(runIn({"-o", "a.sqd", "-b", "vek.txt"}, here()), 0);
    ASSERT_EQ(runIn({"-k", "a.sqd"}, here()), 0);
    EXPECT_EQ(out(), "a.sqd\t0\t2\tU2\na.sqd\t1\t6\tU1\n");

    EXPECT_EQ(fs::status(dir_.file("a.sqd")).permissions() & fs::perms::all, mode);

    // -l: a listing never replaces the save it lists, through the link or
    // not; the save keeps its bytes and its mode.
    const std::string edited = fileText(dir_.file("a.sqd"));
    for (const char* output : {"a.sqd", "link.sqd"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(runIn({"-o", output, "-l", "a.sqd"}, here()), 255);
        EXPECT_EQ(err(), "fail to write " + std::string(output) + " : it is one of the files this run reads\n");
        EXPECT_EQ(fileText(dir_.file("a.sqd")), edited);
        EXPECT_TRUE(fs::is_symlink(dir_.file("link.sqd")));
        EXPECT_EQ(fs::status(dir_.file("a.sqd")).permissions() & fs::perms::all, mode);
    }
}

TEST_F(SafeOutput, AScriptThatIsTheOutputIsLeftAsItWas) {
    // Named, or read from standard input: the save would put the script
    // itself out of reach.
    const std::string script = "a.sqd\t1\n";
    writeText(dir_.file("t.txt"), script);
    EXPECT_EQ(runIn({"-o", "t.txt", "-m", "t.txt"}, here()), 255);
    EXPECT_EQ(fileText(dir_.file("t.txt")), script);
    Surroundings s = here();
    s.input = dir_.file("t.txt");
    EXPECT_EQ(runIn({"-o", "t.txt", "-m"}, s), 255);
    EXPECT_EQ(err(), "fail to write t.txt : it is one of the files this run reads\n");
    EXPECT_EQ(fileText(dir_.file("t.txt")), script);
}

TEST_F(SafeOutput, MessagesNeverEnterTheOutputWhenStandardErrorIsClosed) {
    Surroundings s = here();
    s.closeError = true;
    writeText(dir_.file("stdin"), "missing.sqd\t0\na.sqd\t0\n");
    s.input = dir_.file("stdin");
    // Each run leaves a file out, and says so on the closed stream: status 1.
    ASSERT_EQ(runIn({"-o", "out.sqd", "-m"}, s), 1);
    EXPECT_EQ(fs::file_size(dir_.file("out.sqd")), kSaveFileSize);
    ASSERT_EQ(runIn({"-l", "out.sqd"}, here()), 0);
    EXPECT_EQ(out(), "out.sqd\t0\t0\t1\t1\t4\t-1\t-1\tP1\tAlpha\tU0\tU1\t\n");

    ASSERT_EQ(runIn({"-o", "list.txt", "-l", "missing.sqd", "a.sqd"}, s), 1);
    EXPECT_EQ(fileText(dir_.file("list.txt")),
              "a.sqd\t0\t0\t1\t1\t4\t-1\t-1\tP1\tAlpha\tU0\tU1\t\na.sqd\t1\t2\t7\t-1\t-1\t-1\t-1\tP2\tBeta\tU2\t\t\n");
}

// "../" repeated to climb from `directory` to the root.
std::string upToRoot(const std::string& directory) {
    std::string climb;
    for (const auto& part : fs::path(directory).relative_path()) {
        if (!part.empty()) climb += "../";
    }
    return climb;
}

TEST_F(SafeOutput, StandardOutputsOwnFileIsWrittenThroughItWhateverItsName) {
    // Standard output's file is the user's redirection, however -o reaches
    // it: the listing goes through it (>> appends to it), and the file is
    // never replaced by another, so the shell's descriptor still names it.
    const std::string listing = "a.sqd\t0\t0\t1\t1\t4\t-1\t-1\tP1\tAlpha\tU0\tU1\t\n"
                                "a.sqd\t1\t2\t7\t-1\t-1\t-1\t-1\tP2\tBeta\tU2\t\t\n";
    const std::string relative = upToRoot(dir_.path()) + "dev/fd/1";
    for (const std::string& name : {std::string("/dev/stdout"), std::string("/dev/fd/1"), std::string("/proc/self/fd/1"),
                                    relative, dir_.file("listing.txt"), std::string("listing.txt")}) {
        SCOPED_TRACE(name);
        writeText(dir_.file("listing.txt"), "earlier\n");
        struct stat before;
        ASSERT_EQ(::stat(dir_.file("listing.txt").c_str(), &before), 0);
        Surroundings s = here();
        s.output = dir_.file("listing.txt");
        s.appendOutput = true;
        EXPECT_EQ(runIn({"-o", name, "-l", "a.sqd"}, s), 0);
        struct stat after;
        ASSERT_EQ(::stat(dir_.file("listing.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(fileText(dir_.file("listing.txt")), "earlier\n" + listing);
        EXPECT_EQ(names(), (std::set<std::string>{"a.sqd", "dir", "listing.txt", "none.txt", "seventeen.txt",
                                                  "team.txt", "vek.txt"}));
    }
    // What the shell writes after the run lands after the listing.
    const std::string command = "cd '" + dir_.path() + "' && { '" + toolPath() + "' -o " + relative +
                                " -l a.sqd; echo TRAILER; } > group.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(fileText(dir_.file("group.txt")), listing + "TRAILER\n");
}

TEST_F(SafeOutput, ARegularFileIsReplacedWhereverItLies) {
    // A file system of devices by name holds regular files too.
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    TempDir place;  // only for a unique name
    const std::string shm = "/dev/shm/" + fs::path(place.path()).filename().string() + ".sqd";
    const auto besideIt = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator("/dev/shm")) {
            const std::string name = entry.path().filename().string();
            if (name.find(fs::path(shm).filename().string()) != std::string::npos) found.insert(name);
        }
        return found;
    };
    writeFileBytes(shm, oldSave_);
    const std::set<std::string> alone{fs::path(shm).filename().string()};
    // Given up: the old content stays, nothing beside it.
    EXPECT_EQ(runIn({"-o", shm, "-m", "seventeen.txt"}, here()), 1);
    EXPECT_EQ(readFileBytes(shm), oldSave_);
    EXPECT_EQ(besideIt(), alone);
    // Complete: a new file takes its place.
    struct stat before;
    ASSERT_EQ(::stat(shm.c_str(), &before), 0);
    EXPECT_EQ(runIn({"-o", shm, "-m", "team.txt"}, here()), 0);
    struct stat after;
    ASSERT_EQ(::stat(shm.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(fs::file_size(shm), kSaveFileSize);
    EXPECT_EQ(besideIt(), alone);
    fs::remove(shm);
}

TEST_F(SafeOutput, AReplacedSaveKeepsItsOwnerAndGroupAndItsOtherNamesTheOldContent) {
    putOldOutput();
    fs::create_hard_link(dir_.file("out.sqd"), dir_.file("other.sqd"));
    const bool root = ::geteuid() == 0;
    // Root replacing a save that belongs to someone else.
    const uid_t owner = 65534;
    const gid_t group = 65534;
    if (root) {
        ASSERT_EQ(::chown(dir_.file("out.sqd").c_str(), owner, group), 0);
    }
    EXPECT_EQ(runIn({"-o", "out.sqd", "-m", "team.txt"}, here()), 0);
    EXPECT_EQ(fs::file_size(dir_.file("out.sqd")), kSaveFileSize);
    EXPECT_EQ(fs::status(dir_.file("out.sqd")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The other name is another file now, with what the save held before.
    EXPECT_EQ(readFileBytes(dir_.file("other.sqd")), oldSave_);
    if (!root) GTEST_SKIP() << "giving a file to another owner takes root";
    struct stat status;
    ASSERT_EQ(::stat(dir_.file("out.sqd").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
}

// A closed standard stream fails wherever it is used, as it would without
// the null device that keeps its place; a file the run opens never takes it.
struct ClosedStream {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
    bool saveMade = false;  // out.sqd ends up a whole new save (else as it was)
};

TEST_F(SafeOutput, ClosedStandardStreamsFailAsTheyWould) {
    const std::string bad = "Bad file descriptor";
    const std::string lostStdout = "fail to fclose stdout in main : " + bad + "\n";
    const std::string lostSave = "fail to fwrite in saveSQDBLOCK : " + bad + "\ntask aborted.\n";
    const std::string noScript = "fail to read script : " + bad + "\ntask aborted.\n";
    const std::vector<std::pair<std::string, std::vector<ClosedStream>>> tables = {
        {"input",
         {{"-m", {"-o", "out.sqd", "-m"}, 1, noScript},
          {"-b", {"-o", "out.sqd", "-b", "-"}, 1, noScript},
          {"-m to standard output", {"-m"}, 1, noScript},
          {"-l", {"-l", "-"}, 1, "fail to read - : " + bad + "\n"}}},
        {"output",
         {{"-l", {"-l", "a.sqd"}, 1, lostStdout},
          {"-k", {"-k", "a.sqd"}, 1, lostStdout},
          {"-m", {"-m", "team.txt"}, 1, lostSave},
          {"-b", {"-b", "vek.txt"}, 1, lostSave},
          {"-v", {"-v"}, 1, lostStdout},
          {"-h", {"-h"}, 1, lostStdout},
          {"-e", {"-e", "-o", "out.sqd", "-m", "team.txt"}, 0, "", true},
          {"-o", {"-o", "out.sqd", "-m", "team.txt"}, 0, "", true}}},
        {"error",
         {{"-b", {"-o", "out.sqd", "-b", "dir"}, 1, ""},
          {"-V -m", {"-V", "-o", "out.sqd", "-m", "team.txt"}, 0, "", true}}},
    };
    for (const auto& [stream, cases] : tables) {
        for (const ClosedStream& c : cases) {
            SCOPED_TRACE(stream + " closed, " + c.name);
            putOldOutput();
            Surroundings s = here();
            s.closeInput = stream == "input";
            s.closeOutput = stream == "output";
            s.closeError = stream == "error";
            writeText(io_.file("err"), "");
            const std::set<std::string> before = names();
            EXPECT_EQ(runIn(c.args, s), c.status);
            EXPECT_EQ(err(), c.err);
            if (c.saveMade) {
                EXPECT_EQ(fs::file_size(dir_.file("out.sqd")), kSaveFileSize);
            } else {
                EXPECT_EQ(readFileBytes(dir_.file("out.sqd")), oldSave_);
            }
            EXPECT_EQ(names(), before);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define ROSTRIX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROSTRIX_UNDER_ASAN 1
#endif
#endif

TEST_F(SafeOutput, MemoryRunningOutWhileASourceLoadsIsAFailure) {
#ifdef ROSTRIX_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits tried here";
#else
    // Some limit lets the tool start but not keep a source's image; at every
    // limit the run either succeeds whole or fails and keeps the old output.
    bool sawParseFailure = false;
    for (rlim_t kib = 1024; kib <= 8192 && !sawParseFailure; kib += 64) {
        SCOPED_TRACE(kib);
        putOldOutput();
        Surroundings s = here();
        s.addressSpaceLimit = kib * 1024;
        const int status = runIn({"-o", "out.sqd", "-m", "team.txt"}, s);
        const std::string messages = err();
        if (status == 0) {
            EXPECT_EQ(messages, "");
            EXPECT_EQ(fs::file_size(dir_.file("out.sqd")), kSaveFileSize);
            break;
        }
        EXPECT_EQ(readFileBytes(dir_.file("out.sqd")), oldSave_);
        if (messages == "not enough memory in parseSQDfile\n") {
            sawParseFailure = true;
            EXPECT_EQ(status, 1);
        }
    }
    EXPECT_TRUE(sawParseFailure) << "no limit made the source's image fail";

    // A listing skips the file it has no memory for, goes on, and fails.
    bool sawListingFailure = false;
    for (rlim_t kib = 1024; kib <= 8192 && !sawListingFailure; kib += 64) {
        Surroundings s = here();
        s.addressSpaceLimit = kib * 1024;
        const int status = runIn({"-l", "a.sqd"}, s);
        if (err() == "not enough memory in parseSQDfile\n") {
            sawListingFailure = true;
            EXPECT_EQ(status, 1);
        } else if (status == 0) {
            break;
        }
    }
    EXPECT_TRUE(sawListingFailure) << "no limit made the listing's image fail";
#endif
}

// A mounted file system, taken down again at the end.
class Mount {
public:
    Mount(const std::string& at, const std::string& options)
        : at_(at), mounted_(::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0), error_(errno) {}
    ~Mount() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool mounted() const { return mounted_; }
    std::string why() const { return "cannot mount a small file system here: " + std::string(std::strerror(error_)); }

private:
    std::string at_;
    bool mounted_;
    int error_;
};

// One place where a save is edited in place and a new output is made, and
// how each run ends there.
struct Outcome {
    int status;
    std::string err;
    bool written;  // the right new save; else the old one byte for byte (or no file)
    // Written over in part: `err` is the message up to the name of the file
    // in TMPDIR that keeps the whole new content, which follows it.
    bool kept = false;
};

struct Place {
    const char* name;
    std::string output;   // the save edited in place (a new output is "new" + this name)
    Outcome edit;
    Outcome fresh;
    Outcome listing;      // a listing over the old list.txt
    std::string oldList = std::string(4096, 'z');  // longer than the listing
};

TEST_F(SafeOutput, ASaveIsEditedInPlaceWhereverItLiesAndKeptWholeOtherwise) {
    const bool root = ::geteuid() == 0;
    const std::string full = "No space left on device";
    const std::string longName = std::string(246, 'n') + ".sqd";  // 250 bytes
    const std::vector<Place> places = {
        // The temporary name is cut short to fit.
        {"250-byte name", longName, {0, "", true}, {0, "", true}, {0, "", true}},
        // A file the user may write to, in a folder where they may not make
        // one: the save is written over in place once whole; no new file.
        {"folder the user cannot write to", "a.sqd", {0, "", true},
         {255, "fail to fopen newa.sqd in main : Permission denied\n", false}, {0, "", true}},
        // Group-writable, sticky, another user's file: only its owner may
        // replace it, a member of the group may write it.
        {"sticky group folder", "a.sqd", {0, "", true}, {0, "", true}, {0, "", true}},
        // Not one more file fits: the save is written over in place; a new
        // one cannot be made.
        {"file system out of files", "a.sqd", {0, "", true},
         {255, "fail to fopen newa.sqd in main : " + full + "\n", false}, {0, "", true}},
        // Not one more save fits: the new content cannot be whole, so the
        // old stays.
        {"file system out of room", "a.sqd",
         {1, "fail to fwrite in saveSQDBLOCK : " + full + "\ntask aborted.\n", false},
         {1, "fail to fwrite in saveSQDBLOCK : " + full + "\ntask aborted.\n", false},
         {1, "fail to fclose list.txt in main : " + full + "\n", false}},
        // Neither: a save is written over in place (it takes no more room),
        // a listing over an empty file needs room it cannot have.
        {"file system out of files and room", "a.sqd", {0, "", true},
         {255, "fail to fopen newa.sqd in main : " + full + "\n", false},
         {1, "fail to write list.txt : " + full + "; it is incomplete, and the whole new content is in ", false, true},
         ""},
    };
    const std::vector<std::uint8_t> old = source().bytes();
    const std::string made = swappedSave();
    letOthersThrough();

    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const std::string name = p.name;
        const std::string place = dir_.file("place");
        const std::string spool = dir_.file("spool");
        fs::remove_all(place);
        fs::remove_all(spool);
        fs::create_directory(place);
        fs::create_directory(spool);
        fs::permissions(spool, fs::perms::all);
        Surroundings s = here();
        s.directory = place;
        s.tmpdir = spool;
        std::optional<Mount> mount;
        if (name.rfind("file system", 0) == 0) {
            if (!root) {
                std::cout << "skipped " << name << ": mounting a file system takes root\n";
                continue;
            }
            mount.emplace(place, name == "file system out of files"   ? "nr_inodes=16"
                                 : name == "file system out of room" ? "size=400k"
                                                                      : "nr_inodes=16,size=400k");
            if (!mount->mounted()) {
                std::cout << "skipped " << name << ": " << mount->why() << "\n";
                continue;
            }
        }
        writeFileBytes(place + "/" + p.output, old);
        writeText(place + "/swap.txt", p.output + "\t1\n" + p.output + "\t0\n");
        const std::string& oldList = p.oldList;
        writeText(place + "/list.txt", oldList);
        fs::permissions(place + "/list.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                 fs::perms::group_write | fs::perms::others_read |
                                                 fs::perms::others_write);
        fs::permissions(place + "/swap.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        fs::permissions(place + "/" + p.output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                    fs::perms::group_write | fs::perms::others_read |
                                                    fs::perms::others_write);
        if (name == "folder the user cannot write to") {
            fs::permissions(place, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                       fs::perms::group_read | fs::perms::group_exec);
            if (root) {
                if (!nobodyCanRunTheTool()) {
                    std::cout << "skipped " << name << ": the user nobody cannot reach the tool's folder\n";
                    continue;
                }
                s.asNobody = true;
            } else {
                fs::permissions(place, fs::perms::owner_write, fs::perm_options::remove);
            }
        } else if (name == "sticky group folder") {
            if (!root || !nobodyCanRunTheTool()) {
                std::cout << "skipped " << name << ": "
                          << (root ? "the user nobody cannot reach the tool's folder"
                                   : "giving a file to another user takes root")
                          << "\n";
                continue;
            }
            // Folder root's, file user 1234's, both of group nogroup, and
            // the run nobody's, a member of it.
            ASSERT_EQ(::chown(place.c_str(), 0, 65534), 0);
            ASSERT_EQ(::chmod(place.c_str(), 03775), 0);
            ASSERT_EQ(::chown((place + "/" + p.output).c_str(), 1234, 65534), 0);
            ASSERT_EQ(::chmod((place + "/" + p.output).c_str(), 0664), 0);
            ASSERT_EQ(::chown((place + "/list.txt").c_str(), 1234, 65534), 0);
            ASSERT_EQ(::chmod((place + "/list.txt").c_str(), 0664), 0);
            s.asNobody = true;
        } else if (name == "file system out of files and room") {
            std::vector<std::uint8_t> rest(4096, 0);
            std::FILE* fill = std::fopen((place + "/fill").c_str(), "wb");
            ASSERT_NE(fill, nullptr);
            while (std::fwrite(rest.data(), 1, rest.size(), fill) == rest.size() && std::fflush(fill) == 0) {
            }
            std::fclose(fill);
            for (int n = 0; n < 64; ++n) {
                const int fd = ::open((place + "/fill" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd == -1) break;
                ::close(fd);
            }
        } else if (name == "file system out of files") {
            // Files that take up what is left.
            for (int n = 0; n < 64; ++n) {
                const int fd = ::open((place + "/fill" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                if (fd == -1) break;
                ::close(fd);
            }
        } else if (name == "file system out of room") {
            std::vector<std::uint8_t> rest(4096, 0);
            for (int n = 0; n < 200; ++n) {
                std::FILE* fill = std::fopen((place + "/fill" + std::to_string(n)).c_str(), "wb");
                const bool fitted = fill != nullptr && std::fwrite(rest.data(), 1, rest.size(), fill) == rest.size();
                const bool closed = fill != nullptr && std::fclose(fill) == 0;
                if (!fitted || !closed) break;
            }
        }
        const auto inPlace = [&] {
            std::set<std::string> found;
            for (const auto& entry : fs::directory_iterator(place)) found.insert(entry.path().filename().string());
            return found;
        };
        const struct {
            const char* road;
            std::string output;
            Outcome outcome;
        } roads[] = {{"edited in place", p.output, p.edit}, {"new output", "new" + p.output, p.fresh}};
        for (const auto& road : roads) {
            SCOPED_TRACE(road.road);
            // The script reads the save the first run edited.
            writeFileBytes(place + "/" + p.output, old);
            std::set<std::string> before = inPlace();
            const std::string output = place + "/" + road.output;
            struct stat was;
            const bool existed = ::stat(output.c_str(), &was) == 0;
            EXPECT_EQ(runIn({"-o", road.output, "-m", "swap.txt"}, s), road.outcome.status);
            EXPECT_EQ(err(), road.outcome.err);
            if (road.outcome.written) {
                ASSERT_TRUE(fs::exists(output));
                EXPECT_TRUE(stamped(readFileBytes(output)) == made) << "not the new save";
                before.insert(road.output);
                // Replaced by the file made beside it where one could be
                // made and put in its place; else written over.
                struct stat is;
                ASSERT_EQ(::stat(output.c_str(), &is), 0);
                if (existed) {
                    EXPECT_EQ(is.st_ino != was.st_ino, name == "250-byte name");
                }
            } else if (road.output == p.output) {
                EXPECT_EQ(readFileBytes(output), old);
            } else {
                EXPECT_FALSE(fs::exists(output));
            }
            EXPECT_EQ(inPlace(), before) << "a file was left beside the output";
            EXPECT_TRUE(fs::is_empty(spool)) << "a file was left in TMPDIR";
        }
        {
            SCOPED_TRACE("listing over a longer file");
            ASSERT_EQ(runIn({"-l", p.output}, s), 0);
            const std::string listed = out();
            const std::set<std::string> before = inPlace();
            EXPECT_EQ(runIn({"-o", "list.txt", "-l", p.output}, s), p.listing.status);
            if (p.listing.kept) {
                // Cut short, and the whole listing kept where the message says.
                const std::string said = err();
                ASSERT_EQ(said.substr(0, p.listing.err.size()), p.listing.err);
                const std::string copy = said.substr(p.listing.err.size(), said.size() - p.listing.err.size() - 1);
                EXPECT_EQ(copy.rfind(spool + "/rostrix-", 0), 0u) << copy;
                EXPECT_EQ(fileText(copy), listed);
                EXPECT_NE(fileText(place + "/list.txt"), listed);
                fs::remove(copy);
            } else {
                EXPECT_EQ(err(), p.listing.err);
                EXPECT_EQ(fileText(place + "/list.txt"), p.listing.written ? listed : oldList);
            }
            EXPECT_EQ(inPlace(), before) << "a file was left beside the output";
            EXPECT_TRUE(fs::is_empty(spool)) << "a file was left in TMPDIR";
        }
        if (name == "sticky group folder") {
            // Written over, not replaced: still the other user's file.
            struct stat status;
            ASSERT_EQ(::stat((place + "/" + p.output).c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, 1234u);
        }
        mount.reset();
        ::chmod(place.c_str(), 0755);
    }
}

TEST_F(SafeOutput, ASaveThatCanNeitherBeReplacedNorWrittenOverIsKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    if (!nobodyCanRunTheTool()) GTEST_SKIP() << "the user nobody cannot reach the tool's folder";
    // A sticky group folder, where only the save's owner may replace it; the
    // save becomes read-only while the run reads its script.
    letOthersThrough();
    const std::string place = dir_.file("sticky");
    fs::create_directory(place);
    ASSERT_EQ(::chown(place.c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(place.c_str(), 03775), 0);
    const std::string save = place + "/a.sqd";
    writeFileBytes(save, oldSave_);
    ASSERT_EQ(::chown(save.c_str(), 1234, 65534), 0);
    ASSERT_EQ(::chmod(save.c_str(), 0664), 0);
    source().writeTo(place + "/b.sqd");
    ASSERT_EQ(::chmod((place + "/b.sqd").c_str(), 0644), 0);
    const std::string fifo = place + "/script.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    Surroundings s = here();
    s.directory = place;
    s.asNobody = true;
    const pid_t child = startTool({"-o", "a.sqd", "-m", "script.fifo"}, s);
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    const std::string line = "b.sqd\t0\n";
    if (::write(writer, line.data(), line.size()) < 0) ADD_FAILURE() << "cannot feed the script";
    const auto beside = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(place)) found.insert(entry.path().filename().string());
        return found;
    };
    for (int tries = 0; tries < 500 && beside().size() < 4; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(::chmod(save.c_str(), 0444), 0);
    ::close(writer);
    EXPECT_EQ(waitTool(child), 1);
    EXPECT_EQ(err(), "fail to replace a.sqd : Permission denied\n");
    EXPECT_EQ(readFileBytes(save), oldSave_);
    EXPECT_EQ(beside(), (std::set<std::string>{"a.sqd", "b.sqd", "script.fifo"}));
}

// The tool ends itself where a task runs out of memory: a script line longer
// than memory allows. Nothing is left beside the output, and under the
// address sanitizer no leak is reported.
TEST_F(SafeOutput, MemoryRunningOutInsideATaskLeavesTheOutputAndNoLeak) {
    const std::string line(24 << 20, 'x');
    writeText(dir_.file("long.txt"), "a.sqd\t0\t" + line + "\n");
    writeText(dir_.file("longvek.txt"), "-\t-\ta.sqd\t0\t4\t" + line + "\n");
    Surroundings s = here();
#ifdef ROSTRIX_UNDER_ASAN
    s.asanOptions = "detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=8";
#else
    s.addressSpaceLimit = rlim_t{20} << 20;
#endif
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"-o", "out.sqd", "-m", "long.txt"}, "not enough memory in ManageTeamData\n"},
        {{"-o", "out.sqd", "-b", "longvek.txt"}, "not enough memory in BuildTeamData\n"},
    };
    for (const auto& [args, message] : runs) {
        SCOPED_TRACE(args[2]);
        putOldOutput();
        const std::set<std::string> before = names();
        EXPECT_EQ(runIn(args, s), 1);
        std::string said = err();
#ifdef ROSTRIX_UNDER_ASAN
        // The sanitizer's own note of the allocation it refused; a leak
        // would add its report (and another exit status).
        const std::string note = "WARNING: AddressSanitizer failed to allocate";
        for (std::size_t at = said.find(note); at != std::string::npos; at = said.find(note)) {
            const std::size_t start = said.rfind('\n', at);
            const std::size_t from = start == std::string::npos ? 0 : start + 1;
            said.erase(from, said.find('\n', at) + 1 - from);
        }
#endif
        EXPECT_EQ(said, message);
        EXPECT_EQ(readFileBytes(dir_.file("out.sqd")), oldSave_);
        EXPECT_EQ(names(), before);
    }
    fs::remove(dir_.file("long.txt"));
    fs::remove(dir_.file("longvek.txt"));
}

TEST_F(SafeOutput, NoSaveFileGoesToATerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    // Held open here too, so that what the runs wrote stays readable.
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    Surroundings s = here();
    s.output = terminal;
    EXPECT_EQ(runIn({"-V", "-m", "team.txt"}, s), 255);
    EXPECT_EQ(err(),
              "Torvanel TEAM converter Version " ROSTRIX_VERSION "\nStart task...Management Team data\n"
              "fail to write a save file to a terminal : name an output with -o\n");
    EXPECT_EQ(runIn({"-b", "-"}, s), 255);
    EXPECT_EQ(err(), "fail to write a save file to a terminal : name an output with -o\n");
    // A listing still goes to the terminal.
    EXPECT_EQ(runIn({"-l", "a.sqd"}, s), 0);
    char text[512] = {};
    const ssize_t got = ::read(master, text, sizeof text - 1);
    EXPECT_GT(got, 0);
    EXPECT_NE(std::string(text).find("Alpha"), std::string::npos);
    ::close(slave);
    ::close(master);
}

// strace, which fails or interrupts chosen writes of a run; empty after
// skipping the test where it is missing (outside CI).
std::string straceOrSkipReason(std::string* reason) {
    for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
        if (::access(path, X_OK) == 0) return path;
    }
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") ADD_FAILURE() << "strace is not installed (CI=true)";
    *reason = "strace is not installed";
    return std::string();
}

// The roads that write a save over itself in place, each taken by the user
// nobody: a sticky group folder where only the save's owner (another user)
// may replace it, so its new content waits beside it; and a folder where no
// file can be made, so its new content waits in TMPDIR.
struct InPlaceRoad {
    const char* name;
    bool sticky;
};
const InPlaceRoad kInPlaceRoads[] = {{"sticky group folder", true}, {"folder the user cannot write to", false}};

// What goes wrong during one in-place write: a signal that comes, or an error
// that a write fails with, at its `when`th write to the save (0: the last).
struct WriteFault {
    const char* name;
    int signal;        // or 0
    const char* error;  // or null
    int when;
};
const WriteFault kWriteFaults[] = {
    {"SIGTERM on the first write", SIGTERM, nullptr, 1}, {"SIGTERM on the second write", SIGTERM, nullptr, 2},
    {"SIGTERM on the last write", SIGTERM, nullptr, 0},  {"SIGINT on the first write", SIGINT, nullptr, 1},
    {"SIGINT on the second write", SIGINT, nullptr, 2},  {"SIGINT on the last write", SIGINT, nullptr, 0},
    {"SIGHUP on the first write", SIGHUP, nullptr, 1},   {"SIGHUP on the second write", SIGHUP, nullptr, 2},
    {"SIGHUP on the last write", SIGHUP, nullptr, 0},    {"EIO on the second write", 0, "EIO", 2},
};

TEST_F(SafeOutput, NoSignalNorFailingWriteCutsASaveWrittenOverInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    if (!nobodyCanRunTheTool()) GTEST_SKIP() << "the user nobody cannot reach the tool's folder";
    std::string why;
    const std::string strace = straceOrSkipReason(&why);
    if (strace.empty()) GTEST_SKIP() << why;
    const std::vector<std::uint8_t> old = source().bytes();
    const std::string made = swappedSave();
    letOthersThrough();
    const std::string logs = dir_.file("logs");
    fs::create_directory(logs);
    fs::permissions(logs, fs::perms::all);

    for (const InPlaceRoad& road : kInPlaceRoads) {
        SCOPED_TRACE(road.name);
        const std::string place = fs::canonical(dir_.path()).string() + "/place";
        const std::string spool = dir_.file("spool");
        fs::remove_all(place);
        fs::remove_all(spool);
        fs::create_directory(place);
        fs::create_directory(spool);
        fs::permissions(spool, fs::perms::all);
        const std::string save = place + "/a.sqd";
        writeFileBytes(save, old);
        writeText(place + "/swap.txt", "a.sqd\t1\na.sqd\t0\n");
        ASSERT_EQ(::chmod((place + "/swap.txt").c_str(), 0644), 0);
        if (road.sticky) {
            // Folder root's, save user 1234's, both of group nogroup, and the
            // run nobody's, a member of it.
            ASSERT_EQ(::chown(place.c_str(), 0, 65534), 0);
            ASSERT_EQ(::chmod(place.c_str(), 03775), 0);
            ASSERT_EQ(::chown(save.c_str(), 1234, 65534), 0);
            ASSERT_EQ(::chmod(save.c_str(), 0664), 0);
        } else {
            ASSERT_EQ(::chmod(place.c_str(), 0755), 0);
            ASSERT_EQ(::chmod(save.c_str(), 0666), 0);
        }
        Surroundings s = here();
        s.directory = place;
        s.tmpdir = spool;
        s.asNobody = true;
        // Every run below is traced, where LeakSanitizer cannot work.
        s.asanOptions = "detect_leaks=0";
        const auto names = [&] {
            std::set<std::string> found;
            for (const auto& entry : fs::directory_iterator(place)) found.insert(entry.path().filename().string());
            return found;
        };
        const std::set<std::string> before = names();

        // How many writes put the save in place.
        s.wrapper = {strace, "-qq", "-o", logs + "/writes", "-P", save, "-e", "trace=write"};
        ASSERT_EQ(runIn({"-o", "a.sqd", "-m", "swap.txt"}, s), 0);
        ASSERT_TRUE(stamped(readFileBytes(save)) == made) << "not the new save";
        const std::string traced = fileText(logs + "/writes");
        int writes = 0;
        for (std::size_t at = traced.find("write("); at != std::string::npos; at = traced.find("write(", at + 1)) {
            ++writes;
        }
        ASSERT_GE(writes, 3) << traced;

        for (const WriteFault& fault : kWriteFaults) {
            SCOPED_TRACE(fault.name);
            writeFileBytes(save, old);
            const std::string what = fault.signal != 0 ? std::string("signal=") + sigabbrev_np(fault.signal)
                                                        : std::string("error=") + fault.error;
            const int when = fault.when != 0 ? fault.when : writes;
            s.wrapper = {strace, "-qq", "-o", "/dev/null", "-P", save, "-e", "trace=write",
                         "-e", "inject=write:" + what + ":when=" + std::to_string(when)};
            const int status = runIn({"-o", "a.sqd", "-m", "swap.txt"}, s);
            const std::string said = err();
            if (fault.signal != 0) {
                // The signal waits until the save is whole, then ends the run
                // as it would have, and nothing is left of the new content.
                EXPECT_EQ(status, 128 + fault.signal);
                EXPECT_EQ(said, "");
                EXPECT_TRUE(stamped(readFileBytes(save)) == made) << "the save is not the whole new one";
                EXPECT_EQ(names(), before) << "a file was left beside the save";
                EXPECT_TRUE(fs::is_empty(spool)) << "a file was left in TMPDIR";
                continue;
            }
            // The save is cut short; the whole new save is kept where the
            // message says.
            EXPECT_EQ(status, 1);
            const std::string message = "fail to write a.sqd : Input/output error; it is incomplete, and the whole new "
                                        "content is in ";
            ASSERT_EQ(said.substr(0, message.size()), message);
            ASSERT_EQ(said.back(), '\n');
            const std::string kept = said.substr(message.size(), said.size() - message.size() - 1);
            const std::string keptPath = kept[0] == '/' ? kept : place + "/" + kept;
            EXPECT_EQ(kept.rfind(road.sticky ? ".a.sqd.rostrix-" : spool + "/rostrix-", 0), 0u) << kept;
            EXPECT_TRUE(stamped(readFileBytes(keptPath)) == made) << "the kept copy is not the whole new save";
            const std::string now = stamped(readFileBytes(save));
            EXPECT_TRUE(now != made && now != std::string(old.begin(), old.end())) << "the save is not cut short";
            fs::remove(keptPath);
            EXPECT_EQ(names(), before);
            EXPECT_TRUE(fs::is_empty(spool));
        }
        ::chmod(place.c_str(), 0755);
    }
}

// Sets a value under /proc/sys for the length of a test, and puts the old
// one back.
class KernelSetting {
public:
    KernelSetting(const std::string& path, const std::string& value) : path_(path) {
        old_ = fileText(path);
        std::FILE* file = std::fopen(path.c_str(), "w");
        set_ = file != nullptr && std::fputs(value.c_str(), file) >= 0;
        if (file != nullptr) set_ = std::fclose(file) == 0 && set_;
        set_ = set_ && fileText(path).rfind(value, 0) == 0;
    }
    ~KernelSetting() {
        if (std::FILE* file = std::fopen(path_.c_str(), "w")) {
            std::fputs(old_.c_str(), file);
            std::fclose(file);
        }
    }
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;
    bool set() const { return set_; }

private:
    std::string path_;
    std::string old_;
    bool set_ = false;
};

TEST_F(SafeOutput, AnotherUsersFileInAProtectedStickyFolderIsWrittenOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    if (!nobodyCanRunTheTool()) GTEST_SKIP() << "the user nobody cannot reach the tool's folder";
    // As systemd sets it: no file of another user in a world-writable sticky
    // folder may be opened with O_CREAT, even where it may be written.
    const KernelSetting protectedRegular("/proc/sys/fs/protected_regular", "1");
    if (!protectedRegular.set()) GTEST_SKIP() << "fs.protected_regular cannot be set here";
    letOthersThrough();
    const std::string place = dir_.file("shared");
    fs::create_directory(place);
    ASSERT_EQ(::chmod(place.c_str(), 01777), 0);
    source().writeTo(place + "/b.sqd");
    ASSERT_EQ(::chmod((place + "/b.sqd").c_str(), 0644), 0);
    writeText(place + "/team.txt", "b.sqd\t1\n");
    ASSERT_EQ(::chmod((place + "/team.txt").c_str(), 0644), 0);
    Surroundings s = here();
    s.directory = place;
    s.asNobody = true;
    ASSERT_EQ(runIn({"-l", "b.sqd"}, s), 0);
    const std::string listed = out();
    const struct {
        std::vector<std::string> args;
        std::string output;
    } runs[] = {{{"-o", "a.sqd", "-m", "team.txt"}, "a.sqd"}, {{"-o", "list.txt", "-l", "b.sqd"}, "list.txt"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.output);
        const std::string output = place + "/" + run.output;
        writeFileBytes(output, oldSave_);
        ASSERT_EQ(::chown(output.c_str(), 1234, 1234), 0);
        ASSERT_EQ(::chmod(output.c_str(), 0666), 0);
        EXPECT_EQ(runIn(run.args, s), 0);
        EXPECT_EQ(err(), "");
        if (run.output == "a.sqd") {
            ASSERT_EQ(runIn({"-l", "a.sqd"}, s), 0);
            EXPECT_EQ(out(), "a.sqd\t0\t0\t7\t-1\t-1\t-1\t-1\tP2\tBeta\tU2\t\t\n");
        } else {
            EXPECT_TRUE(fileText(output) == listed) << "not the listing";
        }
        struct stat status;
        ASSERT_EQ(::stat(output.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 1234u) << "written over in place, it stays its owner's";
    }
}

TEST_F(SafeOutput, TwoRunsWithOneOutputEachLeaveAWholeSave) {
    writeText(dir_.file("one.txt"), "a.sqd\t0\n");
    writeText(dir_.file("two.txt"), "a.sqd\t1\n");
    ASSERT_EQ(runIn({"-o", "one.sqd", "-m", "one.txt"}, here()), 0);
    ASSERT_EQ(runIn({"-o", "two.sqd", "-m", "two.txt"}, here()), 0);
    const std::string one = stamped(readFileBytes(dir_.file("one.sqd")));
    const std::string two = stamped(readFileBytes(dir_.file("two.sqd")));
    ASSERT_NE(one, two);
    Surroundings first = here();
    Surroundings second = here();
    second.streams = dir_.file("second");
    fs::create_directory(second.streams);
    std::set<std::string> after = names();
    after.insert("out.sqd");
    int failed = 0;
    std::string firstFailure;
    for (int round = 0; round < 300; ++round) {
        fs::remove(dir_.file("out.sqd"));
        const pid_t a = startTool({"-o", "out.sqd", "-m", "one.txt"}, first);
        const pid_t b = startTool({"-o", "out.sqd", "-m", "two.txt"}, second);
        const int statusA = waitTool(a);
        const int statusB = waitTool(b);
        const bool exists = fs::exists(dir_.file("out.sqd"));
        const std::string made = exists ? stamped(readFileBytes(dir_.file("out.sqd"))) : std::string();
        const bool whole = made == one || made == two;
        if (statusA != 0 || statusB != 0 || !whole || names() != after) {
            if (failed++ == 0) {
                firstFailure = "round " + std::to_string(round) + ": exit " + std::to_string(statusA) + " and " +
                               std::to_string(statusB) + (exists ? whole ? "" : ", not a whole save" : ", no output") +
                               "; " + err() + fileText(second.streams + "/err");
            }
        }
    }
    EXPECT_EQ(failed, 0) << firstFailure;
}

}  // namespace

}  // namespace rostrix
