// The check (-c) end to end through the executable: one table of save files,
// sound and damaged in every way the check tells apart, each with the exact
// line and exit status; then several files in one run, the -V messages, and
// an output named by -o.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/tool_state.h"
#include "samples/save_builder.h"
#include "sqd/layout.h"
#include "teams/check.h"
#include "support/le_bytes.h"

namespace rostrix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A sound save file: a player, three units and two teams.
SaveBuilder soundSave() {
    SaveBuilder save;
    save.player("Owner").unit(0, "Pike", 1).unit(1, "Lance", 2).unit(2, "Bow", 3);
    save.team(0, "Alpha", "Ann", 4).slot(0, 0, 0, 0).slot(0, 1, 1, 4).slot(0, 2, 2, 8);
    save.team(5, "Beta", "Ben", 5).slot(5, 1, 1, 3);
    return save;
}

std::size_t teamField(int j, std::size_t offset) { return kTeamTableOffset + kTeamRecordSize * j + offset; }

// The sound save's bytes after `change`, with the stored checksum left as it was.
template <class Change>
Bytes changedAfterSum(Change change) {
    Bytes file = soundSave().bytes();
    change(file);
    return file;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes resized(std::size_t size) {
    Bytes file = soundSave().bytes();
    file.resize(size, 0);
    return file;
}

std::string hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(value));
    return text;
}

struct CheckCase {
    const char* name;
    Bytes file;
    std::string verdict;  // the line after "case.sqd\t"
};

TEST(Check, OneLinePerFileSayingWhatIsWrong) {
    const Bytes sound = soundSave().bytes();
    const std::uint32_t soundSum = readLe32(sound.data() + kChecksumOffset);
    Bytes flipped = sound;
    flipped[kRegionBOffset + 7] ^= 0x40;  // one byte of an opaque region
    Bytes storedChanged = sound;
    storedChanged[kChecksumOffset + 3] = 0x7F;
    const std::string text = "Teams I like\nPike, Lance\n";

    const std::vector<CheckCase> cases = {
        {"sound", sound, "ok\tOwner\t"},
        {"empty", {}, "damaged\t\tsize 0, want 253082"},
        {"one byte that starts a header", bytesOf("0"), "damaged\t\tsize 1, want 253082"},
        {"one byte", bytesOf("X"), "damaged\t\tsize 1, want 253082; header \"X\""},
        {"a byte short", resized(kSaveFileSize - 1), "damaged\tOwner\tsize 253081, want 253082"},
        {"a byte long", resized(kSaveFileSize + 1), "damaged\tOwner\tsize 253083, want 253082"},
        {"a text file", bytesOf(text), "damaged\t\tsize 25, want 253082; header \"Teams \""},
        {"header changed", soundSave().byte(4, '3').bytes(), "damaged\tOwner\theader \"0.0.32\""},
        {"header of bytes a line cannot hold", soundSave().byte(0, '"').byte(1, '\\').byte(2, '\n').byte(3, 0xE9).bytes(),
         "damaged\tOwner\theader \"\\x22\\x5C\\x0A\\xE912\""},
        {"one byte changed", flipped,
         "damaged\tOwner\tchecksum stored 0x" + hex8(soundSum) + ", sum 0x" + hex8(soundSum + 0x40)},
        {"stored checksum changed", storedChanged,
         "damaged\tOwner\tchecksum stored 0x" + hex8((soundSum & 0x00FFFFFFu) | 0x7F000000u) + ", sum 0x" +
             hex8(soundSum)},
        {"units the file does not have", soundSave().slot(0, 1, 32, 4).slot(5, 2, 200, 1).slot(5, 0, 254, 0).bytes(),
         "damaged\tOwner\tteam 0 slot 1: unit 32; team 5 slot 0: unit 254; team 5 slot 2: unit 200"},
        {"cells off the grid", soundSave().slot(0, 2, 2, 9).slot(5, 1, 1, 255).bytes(),
         "damaged\tOwner\tteam 0 slot 2: cell 9; team 5 slot 1: cell 255"},
        {"a team not in use is not judged", soundSave().slot(7, 0, 200, 200).bytes(), "ok\tOwner\t"},
        {"a player name holding a tab", soundSave().player("A\tB").bytes(), "ok\tA\\x09B\t"},
        {"several problems, in the file's order",
         changedAfterSum([](Bytes& file) {
             file[0] = 'X';
             file[teamField(5, kSlotIndexOffset)] = 40;
             file[teamField(0, kSlotPositionOffset + kSlotStride)] = 9;
             file.push_back(0);
         }),
         "damaged\tOwner\tsize 253083, want 253082; header \"X.0.12\"; team 0 slot 1: cell 9; team 5 slot 0: unit 40; "
         "checksum stored 0x" + hex8(soundSum) + ", sum 0x" + hex8(soundSum + 'X' - '0' + 40 + 9 - 0xFF - 4)},
    };

    TempDir scratch;
    WorkingDirectory inside(scratch.path());
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes("case.sqd", c.file);
        const ToolRun run = runTool({"-c", "case.sqd"});
        EXPECT_EQ(run.out, "case.sqd\t" + c.verdict + "\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, c.verdict.rfind("ok", 0) == 0 ? 0 : 1);
    }
}

// What cannot be read is named with the system's reason, as the listing
// names it on the message stream.
TEST(Check, UnreadableFilesGiveTheSystemsReason) {
    TempDir scratch;
    WorkingDirectory inside(scratch.path());
    const ToolRun missing = runTool({"-c", "missing.sqd"});
    EXPECT_EQ(missing.out, "missing.sqd\tunreadable\t\tNo such file or directory\n");
    EXPECT_EQ(missing.err, "fail to open missing.sqd : No such file or directory\n");
    EXPECT_EQ(missing.status, 1);

    const ToolRun directory = runTool({"-c", "."});
    // A directory opens for reading on POSIX systems and fails at the read;
    // on Windows the open itself is refused.
    const std::string reason = directoryOpensForReading(".") ? "Is a directory" : "Permission denied";
    EXPECT_EQ(directory.out, ".\tunreadable\t\t" + reason + "\n");
    EXPECT_EQ(directory.err, std::string(directoryOpensForReading(".") ? "fail to read" : "fail to open") + " . : " +
                                 reason + "\n");
    EXPECT_EQ(directory.status, 1);
}

// Every file is checked and listed in order, whatever came before it; the
// status says whether all were sound.
TEST(Check, SeveralFilesInOrderUnderVerboseAndIntoAFile) {
    TempDir scratch;
    WorkingDirectory inside(scratch.path());
    soundSave().writeTo("ok.sqd");
    writeFileBytes("bad.sqd", resized(1000));
    const std::string lines =
        "ok.sqd\tok\tOwner\t\nbad.sqd\tdamaged\t\tsize 1000, want 253082\nmissing.sqd\tunreadable\t\tNo such file or directory\n";

    const ToolRun mixed = runTool({"-c", "ok.sqd", "bad.sqd", "missing.sqd", "--", "ignored.sqd"});
    EXPECT_EQ(mixed.out, lines);
    EXPECT_EQ(mixed.status, 1);

    const ToolRun verbose = runTool({"-V", "--check", "ok.sqd", "bad.sqd", "missing.sqd"});
    EXPECT_EQ(verbose.out, lines);
    EXPECT_EQ(verbose.err,
              "Torvanel TEAM converter Version " ROSTRIX_VERSION "\nStart task...Check SQD files\n"
              "File:[ok.sqd]\nCompleted\nFile:[bad.sqd]\nCompleted\n"
              "fail to open missing.sqd : No such file or directory\nFail to dump missing.sqd\n");
    EXPECT_EQ(verbose.status, 1);

    // A damaged file is the check's answer, not a failed run: an output
    // named by -o gets the lines all the same.
    writeFileBytes("report.txt", bytesOf("old report\n"));
    const ToolRun intoFile = runTool({"-o", "report.txt", "-c", "ok.sqd", "bad.sqd"});
    EXPECT_EQ(intoFile.out, "");
    EXPECT_EQ(intoFile.status, 1);
    const Bytes report = readFileBytes("report.txt");
    EXPECT_EQ(fromTextMode(std::string(report.begin(), report.end())),
              "ok.sqd\tok\tOwner\t\nbad.sqd\tdamaged\t\tsize 1000, want 253082\n");

    // A save on standard input, named "-", as -l reads one.
    const Bytes sound = soundSave().bytes();
    const ToolRun fromInput = runTool({"-c", "-"}, std::string(sound.begin(), sound.end()));
    EXPECT_EQ(fromInput.out, "-\tok\tOwner\t\n");
    EXPECT_EQ(fromInput.status, 0);

    // No file at all: nothing to say, as for -l.
    const ToolRun none = runTool({"-c"});
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");
    EXPECT_EQ(none.status, 0);
}

// A save handed over on a stream that a reader before rostrix has already
// advanced is measured from where the stream stood, not from the file's
// start: 100 bytes of something else, then a sound save and 50000 more
// bytes (enough to fill the read buffer, so that the rest is measured).
TEST(Check, AStreamIsMeasuredFromWhereItStood) {
    TempDir scratch;
    const std::string path = scratch.file("stream.bin");
    Bytes bytes(100, 'x');
    const Bytes sound = soundSave().bytes();
    bytes.insert(bytes.end(), sound.begin(), sound.end());
    bytes.resize(bytes.size() + 50000, 0);
    writeFileBytes(path, bytes);

    ToolState state;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(std::fseek(in, 100, SEEK_SET), 0);
    CapturedStream out;
    EXPECT_EQ(CheckSQDstream(in, "-", out.stream()), 1);
    std::fclose(in);
    EXPECT_EQ(out.text(), "-\tdamaged\tOwner\tsize 303082, want 253082\n");
}

}  // namespace
}  // namespace rostrix
