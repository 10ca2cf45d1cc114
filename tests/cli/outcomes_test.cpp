// What each run says it made, end to end through the executable: one table
// of runs that make a save file, list or check, each row with its exact
// messages, its exit status and what became of the output named by -o (left
// as it was, or the save that the script's usable lines make).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/save_digest.h"
#include "fixtures/tool_state.h"
#include "samples/save_builder.h"
#include "sqd/layout.h"

namespace rostrix {
namespace {

namespace fs = std::filesystem;

const std::string kSamples = ROSTRIX_SAMPLES_DIR;
const std::string kNoSuchFile = "No such file or directory";
const std::string kNoSave = "no team data!\n";

std::string failedOpen(const std::string& path) { return "fail to open " + path + " : " + kNoSuchFile + "\n"; }
std::string skipped(int line, const std::string& reason) {
    return "skipped line " + std::to_string(line) + ": " + reason + "\n";
}

std::string cutShort(const std::string& path, int size) {
    return path + " is cut short (" + std::to_string(size) + " of 253082 bytes)";
}

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int n = 0; n < times; ++n) text += line;
    return text;
}

// Eleven lines of three units: the 32 units of sky.sqd, then a 33rd from
// knights.sqd.
std::string thirtyThreeUnits() {
    std::string script;
    for (int first = 0; first < 33; first += 3) {
        script += "-\t-";
        for (int i = first; i < first + 3; ++i) {
            script += i < 32 ? "\tsky.sqd\t" + std::to_string(i) : std::string("\tknights.sqd\t0");
            script += "\t" + std::to_string(i - first);
        }
        script += "\n";
    }
    return script;
}

// Saves cut short, as a copy taken while the game was still writing one:
// empty, 1000 bytes, and one byte short.
void writeCutSources() {
    const std::vector<std::uint8_t> sky = readFileBytes(kSamples + "/sky.sqd");
    const struct {
        const char* name;
        std::size_t size;
    } cuts[] = {{"empty.sqd", 0}, {"short.sqd", 1000}, {"nearly.sqd", sky.size() - 1}};
    for (const auto& cut : cuts) {
        writeFileBytes(cut.name, std::vector<std::uint8_t>(sky.begin(), sky.begin() + static_cast<std::ptrdiff_t>(cut.size)));
    }
}

struct OutcomeCase {
    const char* name;
    std::vector<std::string> args;  // "{OUT}" stands for the output file
    std::string script;             // written to script.txt, which args may name
    std::string err;                // every message, exactly
    int status;
    // The output afterwards: empty when it is left as it was; otherwise the
    // arguments of the run that makes what it should hold: the script
    // `expectedScript` for -m and -b (the usable lines alone), or the
    // listing run itself for -l and -k.
    std::vector<std::string> expectedArgs = {};
    std::string expectedScript = "";
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

const std::vector<OutcomeCase> kOutcomes = {
    // No save: nothing written, said whether or not -V is given, status 1.
    {"EmptyScript", {"-o", "{OUT}", "-m", "script.txt"}, "", kNoSave, 1},
    {"OnlyComments", {"-o", "{OUT}", "-m", "script.txt"}, "# teams\n\n\t\r\n#sky.sqd\t0\n", kNoSave, 1},
    {"OnlyCommentsBuilt", {"-o", "{OUT}", "-b", "script.txt"}, "# units\n\n", kNoSave, 1},
    {"EmptyScriptVerbose", {"-V", "-o", "{OUT}", "-m", "script.txt"}, "",
     "Torvanel TEAM converter Version " ROSTRIX_VERSION "\nStart task...Management Team data\n" + kNoSave, 1},
    {"EverySourceMissing", {"-o", "{OUT}", "-m", "script.txt"}, "gone.sqd\t0\nlost.sqd\t1\n",
     failedOpen("gone.sqd") + skipped(1, "gone.sqd could not be read") + failedOpen("lost.sqd") +
         skipped(2, "lost.sqd could not be read") + kNoSave,
     1},
    {"EverySourceMissingBuilt", {"-o", "{OUT}", "-b", "script.txt"}, "-\t-\tgone.sqd\t0\t4\tgone.sqd\t1\t5\n",
     failedOpen("gone.sqd") + skipped(1, "gone.sqd could not be read") + failedOpen("gone.sqd") + kNoSave, 1},
    {"SeventeenTeams", {"-o", "{OUT}", "-m", "script.txt"}, repeated("sky.sqd\t0\n", 17),
     "Too many Team or VEK data!\nTask aborted.\n" + kNoSave, 1},
    {"ThirtyThreeUnits", {"-o", "{OUT}", "-b", "script.txt"}, thirtyThreeUnits(),
     "Too many VEK data!\nTask aborted.\n" + kNoSave, 1},
    // A save without the lines (or units) that could not be used, each named.
    {"OneOfThreeSourcesMissing", {"-o", "{OUT}", "-m", "script.txt"}, "knights.sqd\t0\ngone.sqd\t0\nsky.sqd\t1\n",
     failedOpen("gone.sqd") + skipped(2, "gone.sqd could not be read"), 1, {"-m"},
     "knights.sqd\t0\nsky.sqd\t1\n"},
    {"OneOfThreeSourcesMissingBuilt", {"-o", "{OUT}", "-b", "script.txt"},
     "-\t-\tknights.sqd\t0\t4\tgone.sqd\t1\t1\tsky.sqd\t0\t3\n",
     failedOpen("gone.sqd") + skipped(1, "gone.sqd could not be read"), 1, {"-b"},
     "-\t-\tknights.sqd\t0\t4\tgone.sqd\t-1\t-1\tsky.sqd\t0\t3\n"},
    {"TeamIndexMinusOne", {"-o", "{OUT}", "-m", "script.txt"}, "sky.sqd\t0\nsky.sqd\t-1\n",
     skipped(2, "no team -1 (a save has teams 0 to 15)"), 1, {"-m"}, "sky.sqd\t0\n"},
    {"TeamIndexSixteen", {"-o", "{OUT}", "-m", "script.txt"}, "# first\nsky.sqd\t16\nsky.sqd\t1\n",
     skipped(2, "no team 16 (a save has teams 0 to 15)"), 1, {"-m"}, "sky.sqd\t1\n"},
    {"TeamIndexAbsent", {"-o", "{OUT}", "-m", "script.txt"}, "sky.sqd\t2\nsky.sqd\n",
     skipped(2, "no team index"), 1, {"-m"}, "sky.sqd\t2\n"},
    {"UnitIndexAndCellOutOfRange", {"-o", "{OUT}", "-b", "script.txt"},
     "-\tA\tsky.sqd\t0\t9\tsky.sqd\t1\t4\n-\tB\tsky.sqd\t32\t4\tsky.sqd\t2\t5\nLone\n",
     skipped(1, "no cell 9 (a formation has cells 0 to 8)") +
         skipped(2, "no unit 32 (a save has units 0 to 31); the rest of the line is not read") +
         skipped(3, "no team name column"),
     1, {"-b"}, "-\tA\tsky.sqd\t-1\t-1\tsky.sqd\t1\t4\n"},
    // A source shorter than a save (a copy taken while the game was still
    // writing it) is left out, as one that cannot be read: the bytes it
    // lacks would make up teams and units.
    {"CutSources", {"-o", "{OUT}", "-m", "script.txt"},
     "sky.sqd\t0\nempty.sqd\t0\nshort.sqd\t1\nnearly.sqd\t2\nknights.sqd\t1\n",
     skipped(2, cutShort("empty.sqd", 0)) + skipped(3, cutShort("short.sqd", 1000)) +
         skipped(4, cutShort("nearly.sqd", 253081)),
     1, {"-m"}, "sky.sqd\t0\nknights.sqd\t1\n"},
    {"CutSourcesBuilt", {"-o", "{OUT}", "-b", "script.txt"},
     "-\tA\tsky.sqd\t0\t4\tshort.sqd\t1\t3\n-\tB\tempty.sqd\t0\t4\n-\tC\tnearly.sqd\t5\t1\tsky.sqd\t2\t2\n",
     skipped(1, cutShort("short.sqd", 1000)) + skipped(2, cutShort("empty.sqd", 0)) +
         skipped(3, cutShort("nearly.sqd", 253081)),
     1, {"-b"}, "-\tA\tsky.sqd\t0\t4\tshort.sqd\t-1\t-1\n-\tC\tnearly.sqd\t-1\t-1\tsky.sqd\t2\t2\n"},
    {"OnlyCutSources", {"-o", "{OUT}", "-m", "script.txt"}, "empty.sqd\t0\nshort.sqd\t0\nnearly.sqd\t0\n",
     skipped(1, cutShort("empty.sqd", 0)) + skipped(2, cutShort("short.sqd", 1000)) +
         skipped(3, cutShort("nearly.sqd", 253081)) + kNoSave,
     1},
    {"OnlyCutSourcesBuilt", {"-o", "{OUT}", "-b", "script.txt"},
     "-\t-\tempty.sqd\t0\t4\tshort.sqd\t1\t3\tnearly.sqd\t2\t2\n",
     skipped(1, cutShort("empty.sqd", 0)) + skipped(1, cutShort("short.sqd", 1000)) +
         skipped(1, cutShort("nearly.sqd", 253081)) + kNoSave,
     1},
    // A listing lists every file it can, and says it could not read one.
    {"ListWithAMissingFile", {"-o", "{OUT}", "-l", "sky.sqd", "gone.sqd", "knights.sqd"}, "",
     failedOpen("gone.sqd"), 1, {"-l", "sky.sqd", "knights.sqd"}},
    {"UnitListWithAMissingFile", {"-o", "{OUT}", "-k", "gone.sqd", "sky.sqd"}, "", failedOpen("gone.sqd"), 1,
     {"-k", "sky.sqd"}},
};

class Outcomes : public ::testing::TestWithParam<OutcomeCase> {
protected:
    void SetUp() override {
        for (const char* sample : {"knights.sqd", "ronin.sqd", "sky.sqd"}) {
            fs::copy_file(kSamples + "/" + sample, dir_.file(sample));
        }
        writeCutSources();
        writeText("script.txt", GetParam().script);
    }

    static void writeText(const std::string& path, const std::string& text) {
        writeFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    static std::vector<std::string> withOutput(std::vector<std::string> args, const std::string& output) {
        for (std::string& arg : args) {
            if (arg == "{OUT}") arg = output;
        }
        return args;
    }
    // A save file's teams and units as -l and -k show them, whatever its name.
    static std::string contents(const std::string& save) {
        const ToolRun teams = runTool({"-l", save});
        const ToolRun units = runTool({"-k", save});
        EXPECT_EQ(teams.status, 0);
        std::string text = teams.out + units.out;
        for (std::size_t at = text.find(save); at != std::string::npos; at = text.find(save)) {
            text.replace(at, save.size(), "SAVE");
        }
        return text;
    }

    static void expectSaveSound(const std::string& save) {
        const ToolRun check = runTool({"-c", save});
        EXPECT_EQ(check.status, 0) << check.out;
    }

    TempDir dir_;
    WorkingDirectory inside_{dir_.path()};
};

TEST_P(Outcomes, MessagesStatusAndOutput) {
    const OutcomeCase& c = GetParam();
    const std::string old = "the old content\n";
    writeText("out.sqd", old);
    const ToolRun run = runTool(withOutput(c.args, "out.sqd"));
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, c.status);

    const std::vector<std::uint8_t> written = readFileBytes("out.sqd");
    const std::string text(written.begin(), written.end());
    if (c.expectedArgs.empty()) {
        EXPECT_EQ(text, old) << "the output was not left as it was";
        return;
    }
    // What the run should have written: the same task over what it could use.
    const bool listing = c.expectedArgs[0] == "-l" || c.expectedArgs[0] == "-k";
    writeText("expected.txt", c.expectedScript);
    std::vector<std::string> reference = {"-o", "expected.out"};
    reference.insert(reference.end(), c.expectedArgs.begin(), c.expectedArgs.end());
    if (!listing) reference.push_back("expected.txt");
    const ToolRun made = runTool(reference);
    ASSERT_EQ(made.status, 0) << made.err;
    if (listing) {
        const std::vector<std::uint8_t> expected = readFileBytes("expected.out");
        EXPECT_EQ(fromTextMode(text), fromTextMode(std::string(expected.begin(), expected.end())));
    } else {
        EXPECT_EQ(contents("out.sqd"), contents("expected.out"));
        expectSaveSound("out.sqd");
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, Outcomes, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// A run that writes no save leaves no file where there was none.
TEST(OutcomesNoSave, NoNewFileIsLeft) {
    for (const OutcomeCase& c : kOutcomes) {
        if (!c.expectedArgs.empty()) continue;
        SCOPED_TRACE(c.name);
        TempDir dir;
        WorkingDirectory inside(dir.path());
        writeFileBytes("script.txt", std::vector<std::uint8_t>(c.script.begin(), c.script.end()));
        fs::copy_file(kSamples + "/sky.sqd", "sky.sqd");
        fs::copy_file(kSamples + "/knights.sqd", "knights.sqd");
        writeCutSources();
        std::vector<std::string> args = c.args;
        for (std::string& arg : args) {
            if (arg == "{OUT}") arg = "new.sqd";
        }
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_FALSE(fs::exists("new.sqd")) << "a run that wrote no save left a file";
    }
}

// A source cut short adds nothing to the save, not even the bytes that
// rostrix does not interpret, which come from the last whole save loaded:
// the save is the one that the whole lines alone make, byte for byte (its
// date aside), however short the cut file and wherever it comes.
TEST(CutSourcesLeftOut, TheSaveIsWhatTheWholeLinesMake) {
    TempDir dir;
    WorkingDirectory inside(dir.path());
    // A save whose uninterpreted regions hold `fill` at their ends.
    const auto withRegions = [](std::uint8_t fill) {
        SaveBuilder save;
        save.unit(0, "Oar").team(0, "Crew", "Ash").slot(0, 0, 0, 4);
        for (const std::size_t at : {kRegionAOffset, kRegionAOffset + kRegionASize - 1, kRegionBOffset,
                                     kRegionCOffset + kRegionCSize - 1}) {
            save.byte(at, fill);
        }
        return save.bytes();
    };
    writeFileBytes("whole.sqd", withRegions(0x5A));
    const std::vector<std::uint8_t> other = withRegions(0xE7);
    const struct {
        const char* task;
        std::string wholeLine;
        std::string cutLine;
    } tasks[] = {
        {"-m", "whole.sqd\t0\n", "cut.sqd\t0\n"},
        {"-b", "-\tW\twhole.sqd\t0\t4\n", "-\tC\tcut.sqd\t0\t4\n"},
    };
    const auto digest = [](const std::string& path) {
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        return digestOf(stampedOn(std::string(bytes.begin(), bytes.end()), 126, 1, 1));
    };
    for (const std::size_t size : {std::size_t{0}, std::size_t{1000}, kSaveFileSize - 1}) {
        writeFileBytes("cut.sqd", std::vector<std::uint8_t>(other.begin(), other.begin() + static_cast<std::ptrdiff_t>(size)));
        for (const auto& t : tasks) {
            SCOPED_TRACE(std::string(t.task) + " after a cut source of " + std::to_string(size) + " bytes");
            const std::string script = t.wholeLine + t.cutLine;
            writeFileBytes("with.txt", std::vector<std::uint8_t>(script.begin(), script.end()));
            writeFileBytes("without.txt", std::vector<std::uint8_t>(t.wholeLine.begin(), t.wholeLine.end()));
            EXPECT_EQ(runTool({"-o", "with.sqd", t.task, "with.txt"}).status, 1);
            ASSERT_EQ(runTool({"-o", "without.sqd", t.task, "without.txt"}).status, 0);
            EXPECT_EQ(digest("with.sqd"), digest("without.sqd"));
        }
    }
}

// A check line is one line of four columns, whatever bytes the path and the
// player name hold: a byte below 0x20, 0x7F and a backslash standing alone
// show as \xHH, so that no name can forge a column or a line.
TEST(CheckLines, OneLineOfFourColumnsWhateverThePathOrPlayer) {
    TempDir dir;
    WorkingDirectory inside(dir.path());
    const auto soundWithPlayer = [](const std::string& player) { return SaveBuilder().player(player).bytes(); };
    struct Case {
        const char* name;
        std::string path;
        std::string player;
        std::string line;  // after the path column
        std::string shownPath;
    };
    const std::string sjisSo = "\x83\x5C";  // a katakana whose second byte is 0x5C
    const std::vector<Case> cases = {
        {"a player holding the text \\x09", "text.sqd", "A\\x09B", "\tok\tA\\x5Cx09B\t\n", "text.sqd"},
        {"a player holding a tab", "tab.sqd", "A\tB", "\tok\tA\\x09B\t\n", "tab.sqd"},
        {"a player holding 0x7F", "del.sqd", "A\x7F", "\tok\tA\\x7F\t\n", "del.sqd"},
        {"a two-byte character ending in 0x5C", "so.sqd", sjisSo + "Z", "\tok\t" + sjisSo + "Z\t\n", "so.sqd"},
        {"a first byte with no second", "cut.sqd", "Z\x83", "\tok\tZ\\x83\t\n", "cut.sqd"},
        // On Windows a backslash separates folders: the file is back/slash.sqd,
        // and its path is shown as typed. On POSIX it is a byte of the name,
        // and a backslash in a check line always begins an escape.
#ifdef _WIN32
        {"a path holding a backslash", "back\\slash.sqd", "P", "\tok\tP\t\n", "back\\slash.sqd"},
#else
        {"a path holding a backslash", "back\\slash.sqd", "P", "\tok\tP\t\n", "back\\x5Cslash.sqd"},
#endif
    };
    fs::create_directory("back");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(c.path, soundWithPlayer(c.player));
        const ToolRun run = runTool({"-c", c.path});
        EXPECT_EQ(run.out, c.shownPath + c.line);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }

    // Control bytes in a path: such files exist on POSIX systems only; on
    // Windows the path is unreadable, and its line just as safe.
    const struct {
        std::string path;
        std::string shown;
    } paths[] = {
        {"tab\there.sqd", "tab\\x09here.sqd"},
        {"new\nline.sqd", "new\\x0Aline.sqd"},
        {"bell\a\x7F.sqd", "bell\\x07\\x7F.sqd"},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.shown);
#ifndef _WIN32
        writeFileBytes(p.path, soundWithPlayer("P"));
        const ToolRun run = runTool({"-c", p.path});
        EXPECT_EQ(run.out, p.shown + "\tok\tP\t\n");
        EXPECT_EQ(run.status, 0);
#else
        const ToolRun run = runTool({"-c", p.path});
        EXPECT_EQ(run.out.rfind(p.shown + "\tunreadable\t\t", 0), 0u) << run.out;
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
        EXPECT_EQ(run.status, 1);
#endif
    }

    // A name made to look like a whole line of its own stays in its column.
    const ToolRun forged = runTool({"-c", "evil\nfake.sqd\tok\tZZ\t", "gone.sqd"});
    const std::string forgedPath = "evil\\x0Afake.sqd\\x09ok\\x09ZZ\\x09";
#ifndef _WIN32
    EXPECT_EQ(forged.out, forgedPath + "\tunreadable\t\t" + kNoSuchFile + "\ngone.sqd\tunreadable\t\t" +
                              kNoSuchFile + "\n");
#else
    EXPECT_EQ(forged.out.rfind(forgedPath + "\tunreadable\t\t", 0), 0u) << forged.out;
#endif
    EXPECT_EQ(forged.status, 1);
}

}  // namespace
}  // namespace rostrix
