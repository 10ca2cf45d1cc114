/*
 * Checks the cache behind getSQDfile and getVek, which either hand back the image already kept for
 * the exact path string or read the file into ploadBuffer, parse it, and register the image in
 * SqdArray, its present teams in TeamArray and their unit records in VekArray. The fixture writes
 * saves with SaveBuilder into a temporary directory and reads the tool's messages through
 * ToolState, returning only text not yet seen. Tests set the global verbose to get the "File:" and
 * "Read team" lines. A failed load registers nothing, so it is reported, and the file read again,
 * at every request.
 */
#include "sqd/cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "samples/save_builder.h"
#include "fixtures/tool_state.h"
#include "sqd/layout.h"
#include "sqd/load_buffer.h"
#include "support/messages.h"

namespace rostrix {
namespace {

// The pointers a registry holds, in order.
template <typename T>
std::vector<T*> entries(RecordArray* registry) {
    std::vector<T*> out;
    for (int i = 0; i < recordCount(registry); ++i) {
        T* p;
        // Each registry record holds the bytes of a pointer; memcpy copies them out, so the record
        // need not be aligned or typed as T*.
        std::memcpy(&p, getRecord(registry, i), sizeof p);
        out.push_back(p);
    }
    return out;
}

class SqdCache : public ::testing::Test {
protected:
    // Writing the same name again replaces the file, which lets a test change a file after it has
    // been cached.
    std::string write(const std::string& name, const SaveBuilder& builder) {
        const std::string path = dir.file(name);
        builder.writeTo(path);
        return path;
    }
    // What has been said since the last call.
    std::string newMessages() {
        const std::string all = state.messages();
        // seen_ counts the characters already handed out, so substr yields only what was said
        // since; this relies on messages() only ever growing.
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }

    ToolState state;
    TempDir dir;

private:
    std::size_t seen_ = 0;
};

TEST_F(SqdCache, FiveRequestsForOnePathReadItOnce) {
    // At verbose 1 a load prints its "File:" line and one "Read team" line per present team.
    verbose = 1;
    const std::string path = write("k.sqd", SaveBuilder().unit(2, "Keel").team(0, "Vanguard", "Ash").slot(0, 0, 2, 4));
    SqdImage* image = getSQDfile(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(newMessages(), "File:[" + path + "]\nRead team 1 : Vanguard(Ash)\n");

    // Neither the file nor the buffer is looked at again.
    write("k.sqd", SaveBuilder().team(0, "Changed", "Other").slot(0, 0, 1, 1));
    // Any reload would overwrite this 0x77 fill, so finding it intact proves the buffer went
    // unused.
    std::memset(ploadBuffer, 0x77, kLoadBufferSize);
    EXPECT_EQ(getSQDfile(path.c_str()), image);
    EXPECT_EQ(getSQDfile(path.c_str()), image);
    // getVek on a cached path returns an address inside that same image's unit table, here index
    // 2.
    EXPECT_EQ(getVek(path.c_str(), 2), &image->vek[2]);
    EXPECT_EQ(getSQDfile(path.c_str()), image);
    EXPECT_EQ(newMessages(), "");
    EXPECT_EQ(std::vector<unsigned char>(ploadBuffer, ploadBuffer + kLoadBufferSize),
              std::vector<unsigned char>(kLoadBufferSize, 0x77));
    // Still the first read's name, not "Changed", although the file on disk now holds the new
    // save.
    EXPECT_STREQ(image->team[0].name, "Vanguard");
    EXPECT_EQ(entries<SqdImage>(SqdArray), std::vector<SqdImage*>{image});
    // One present team (team 0) and the one unit its slot names (unit 2): nothing was added by the
    // repeat calls.
    EXPECT_EQ(recordCount(TeamArray), 1);
    EXPECT_EQ(recordCount(VekArray), 1);
}

// The cache key is the path text as given: "a.sqd" and "./a.sqd" name one file but give two
// images, each with its own unit records registered.
TEST_F(SqdCache, TwoSpellingsOfOneFileAreTwoImages) {
    verbose = 1;
    write("a.sqd", SaveBuilder().unit(0, "Oar").team(0, "Crew", "Ash").slot(0, 0, 0, 0));
    // Moves the working directory into the temporary one for this scope, so the relative paths
    // reach the file.
    WorkingDirectory inside(dir.path());
    SqdImage* bare = getSQDfile("a.sqd");
    SqdImage* dotted = getSQDfile("./a.sqd");
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(dotted, nullptr);
    EXPECT_NE(bare, dotted);
    EXPECT_STREQ(bare->path, "a.sqd");
    EXPECT_STREQ(dotted->path, "./a.sqd");
    EXPECT_EQ(getSQDfile("a.sqd"), bare);
    EXPECT_EQ(getSQDfile("./a.sqd"), dotted);
    EXPECT_EQ(newMessages(), "File:[a.sqd]\nRead team 1 : Crew(Ash)\nFile:[./a.sqd]\nRead team 1 : Crew(Ash)\n");
    EXPECT_EQ(entries<SqdImage>(SqdArray), (std::vector<SqdImage*>{bare, dotted}));
    EXPECT_EQ(entries<VekRecord>(VekArray), (std::vector<VekRecord*>{&bare->vek[0], &dotted->vek[0]}));
}

TEST_F(SqdCache, MissingFileFailsAndReportsAtEveryRequest) {
    const std::string path = dir.file("later.sqd");
    const std::string openFailure = "fail to open " + path + " : No such file or directory\n";
    // At verbose 0 the open failure is still printed, but "Fail to load" appears only at verbose
    // 1; three calls give three reports, so no failure is cached.
    for (int v : {0, 1}) {
        verbose = v;
        EXPECT_EQ(getSQDfile(path.c_str()), nullptr);
        EXPECT_EQ(getSQDfile(path.c_str()), nullptr);
        EXPECT_EQ(getVek(path.c_str(), 0), nullptr);
        const std::string once = openFailure + (v ? "Fail to load " + path + "\n" : "");
        EXPECT_EQ(newMessages(), once + once + once) << "verbose " << v;
    }
    // Six failed requests leave SqdArray empty.
    EXPECT_EQ(recordCount(SqdArray), 0);

    // The failure is not remembered: once the file is there, it loads.
    write("later.sqd", SaveBuilder());
    SqdImage* image = getSQDfile(path.c_str());
    ASSERT_NE(image, nullptr);
    // An empty SaveBuilder save has no present team, so only the "File:" line is printed.
    EXPECT_EQ(newMessages(), "File:[" + path + "]\n");
    EXPECT_EQ(recordCount(SqdArray), 1);
}

TEST_F(SqdCache, AFileShorterThanASaveIsNeverLoaded) {
    verbose = 1;
    const std::vector<std::uint8_t> save = SaveBuilder().unit(0, "Oar").team(0, "Crew", "Ash").slot(0, 0, 0, 4).bytes();
    const struct {
        std::size_t size;
        bool whole;
    } sizes[] = {{0, false},
                 {1, false},
                 {1000, false},
                 {kSaveFileSize - 1, false},
                 {kSaveFileSize, true},
                 {kSaveFileSize + 1, true},
                 {kLoadBufferSize, true},
                 {kLoadBufferSize + 1, true}};
    std::vector<SqdImage*> loaded;
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.size);
        std::vector<std::uint8_t> bytes = save;
        // Resizing either cuts the save short or pads it with 0xAB, so sizes above kSaveFileSize
        // carry trailing bytes.
        bytes.resize(s.size, 0xAB);
        const std::string path = dir.file(std::to_string(s.size) + ".sqd");
        writeFileBytes(path, bytes);
        // Filled with the opposite of the answer, which must overwrite it.
        LoadFailure failure{s.whole, 7};
        SqdImage* image = getSQDfile(path.c_str(), &failure);
        if (s.whole) {
            ASSERT_NE(image, nullptr);
            EXPECT_FALSE(failure.cutShort);
            EXPECT_EQ(newMessages(), "File:[" + path + "]\nRead team 1 : Crew(Ash)\n");
            loaded.push_back(image);
            continue;
        }
        EXPECT_EQ(image, nullptr);
        EXPECT_TRUE(failure.cutShort);
        // size reports the file's real length, e.g. 1000 for the 1000-byte file.
        EXPECT_EQ(failure.size, s.size);
        // Asked again, it is read again and left out again: nothing of it is
        // kept.
        failure = LoadFailure{};
        EXPECT_EQ(getVek(path.c_str(), 0, &failure), nullptr);
        EXPECT_TRUE(failure.cutShort);
        // A short file gives two "Fail to load" lines and no "File:" line, because it is refused
        // after reading.
        EXPECT_EQ(newMessages(), "Fail to load " + path + "\nFail to load " + path + "\n");
    }
    // Only the files of kSaveFileSize bytes or more were kept, in load order, each adding its one
    // team.
    EXPECT_EQ(entries<SqdImage>(SqdArray), loaded);
    EXPECT_EQ(recordCount(TeamArray), static_cast<int>(loaded.size()));

    // A file that cannot be read is not called cut short.
    LoadFailure failure{true, 7};
    // A file that does not exist fails to open, which is reported as something other than cut
    // short.
    EXPECT_EQ(getSQDfile(dir.file("gone.sqd").c_str(), &failure), nullptr);
    EXPECT_FALSE(failure.cutShort);
}

TEST_F(SqdCache, OverlongPathIsNeverServedFromACachedPrefix) {
    verbose = 1;
    // The 1024-byte path starts with the cached 1023-byte one, so a lookup that compared only a
    // prefix would hand back the wrong image.
    const std::string shortPath = pathOfLength(dir.path(), 1023);
    const std::string longPath = shortPath + "g";
    writeFileBytes(shortPath, SaveBuilder().bytes());
    writeFileBytes(longPath, SaveBuilder().bytes());
    SqdImage* image = getSQDfile(shortPath.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(newMessages(), "File:[" + shortPath + "]\n");

    EXPECT_EQ(getSQDfile(longPath.c_str()), nullptr);
    // The overlong path is refused with its own report and leaves the cached image as the only
    // entry.
    EXPECT_EQ(newMessages(), "fail to open " + longPath + " : File name too long\nFail to load " + longPath + "\n");
    EXPECT_EQ(entries<SqdImage>(SqdArray), std::vector<SqdImage*>{image});
    EXPECT_EQ(getSQDfile(shortPath.c_str()), image);
    EXPECT_EQ(newMessages(), "");
}

// Only a team whose status has nonzero low bits and whose slots name at least one unit is
// registered: teams 1, 2 and 3 fail one rule each, and team 4 counts through its unit-7 slot
// despite the slot naming 40.
TEST_F(SqdCache, RegistersOnlyPresentTeamsAndTheirUnits) {
    verbose = 1;
    SaveBuilder builder;
    builder.team(0, "Zero", "P0").slot(0, 0, 1, 0).slot(0, 1, 2, 1);
    builder.team(1, "Hollow", "P1");                                 // in use, no unit
    builder.team(2, "Off", "P2").teamStatus(2, 0).slot(2, 0, 5, 0);  // units, not in use
    builder.team(3, "High", "P3").teamStatus(3, 0x00020000).slot(3, 0, 6, 0);
    builder.team(4, "Four", "P4").slot(4, 0, 40, 0).slot(4, 2, 7, 8);  // 40 names no unit
    builder.team(5, "Five", "P5").slot(5, 0, 255, 4).slot(5, 1, 1, 2).slot(5, 2, 2, 5);
    const std::string path = write("mixed.sqd", builder);

    SqdImage* image = getSQDfile(path.c_str());
    ASSERT_NE(image, nullptr);
    // The report numbers teams from 1, so index 4 prints as "Read team 5".
    EXPECT_EQ(newMessages(), "File:[" + path +
                                 "]\nRead team 1 : Zero(P0)\nRead team 5 : Four(P4)\nRead team 6 : Five(P5)\n");
    EXPECT_EQ(entries<TeamRecord>(TeamArray),
              (std::vector<TeamRecord*>{&image->team[0], &image->team[4], &image->team[5]}));
    // Units 1 and 2 come from team 0 and unit 7 from team 4; team 5's units 1 and 2 are already
    // in, so nothing is added twice.
    EXPECT_EQ(entries<VekRecord>(VekArray), (std::vector<VekRecord*>{&image->vek[1], &image->vek[2], &image->vek[7]}));

    // A file without any present team is cached and adds nothing else.
    const std::string bare = write("bare.sqd", SaveBuilder().team(0, "Hollow", "P"));
    // A team in use but with no unit is not present, so this file is cached yet adds no team or
    // unit.
    SqdImage* none = getSQDfile(bare.c_str());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(newMessages(), "File:[" + bare + "]\n");
    EXPECT_EQ(entries<SqdImage>(SqdArray), (std::vector<SqdImage*>{image, none}));
    EXPECT_EQ(recordCount(TeamArray), 3);
    EXPECT_EQ(recordCount(VekArray), 3);
}

// Three slots naming unit 3 add one entry; a second file with identical bytes gets its own
// records, because registration is by record address.
TEST_F(SqdCache, UnitsRegisterOncePerRecordNotPerIndex) {
    SaveBuilder builder;
    builder.team(0, "Triple", "P").slot(0, 0, 3, 0).slot(0, 1, 3, 1).slot(0, 2, 3, 2);
    builder.team(1, "Pair", "P").slot(1, 0, 4, 0).slot(1, 1, 3, 1);
    const std::string first = write("one.sqd", builder);
    const std::string second = write("two.sqd", builder);

    SqdImage* a = getSQDfile(first.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(entries<VekRecord>(VekArray), (std::vector<VekRecord*>{&a->vek[3], &a->vek[4]}));
    SqdImage* b = getSQDfile(second.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(entries<VekRecord>(VekArray),
              (std::vector<VekRecord*>{&a->vek[3], &a->vek[4], &b->vek[3], &b->vek[4]}));
    EXPECT_EQ(entries<TeamRecord>(TeamArray),
              (std::vector<TeamRecord*>{&a->team[0], &a->team[1], &b->team[0], &b->team[1]}));
}

// Names print up to their field width or first terminator: the 25-byte name and 39-byte player
// print whole, "AB\0CD" prints "AB", an empty player gives "()", and sjisName's bytes go out
// unchanged.
TEST_F(SqdCache, VerboseReportPrintsNamesWithinTheirFieldWidths) {
    verbose = 1;
    const std::string fullName = "ABCDEFGHIJKLMNOPQRSTUVWXY";                   // 25 bytes, unterminated
    const std::string fullPlayer = "abcdefghijklmnopqrstuvwxyz0123456789!#$";  // 39 bytes, unterminated
    const std::string sjisName = "\x83\x76\x83\x8C\x83\x43";
    SaveBuilder builder;
    builder.team(0, sjisName, "Ash").slot(0, 1, 0, 4);
    builder.team(2, fullName, fullPlayer).slot(2, 0, 1, 0);
    builder.team(15, std::string("AB\0CD", 5), "").slot(15, 2, 31, 8);
    const std::string path = write("names.sqd", builder);

    ASSERT_NE(getSQDfile(path.c_str()), nullptr);
    EXPECT_EQ(newMessages(), "File:[" + path + "]\n" +                          //
                                 "Read team 1 : " + sjisName + "(Ash)\n" +      //
                                 "Read team 3 : " + fullName + "(" + fullPlayer + ")\n" +  //
                                 "Read team 16 : AB()\n");
}

TEST_F(SqdCache, GetVekOfTheLastUnitServesTheCachedRecord) {
    const std::string path =
        write("last.sqd", SaveBuilder().unit(30, "Prow", 2).unit(31, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123", 3));
    SqdImage* image = getSQDfile(path.c_str());
    ASSERT_NE(image, nullptr);
    newMessages();
    VekRecord* last = getVek(path.c_str(), 31);
    EXPECT_EQ(last, &image->vek[31]);
    EXPECT_EQ(newMessages(), "");
    const std::vector<std::uint8_t> file = readFileBytes(path);
    // The record's bytes are the file's at kVekTableOffset + 31 * kVekRecordSize, copied
    // unchanged.
    EXPECT_EQ(std::memcmp(last->data, &file[kVekTableOffset + 31 * kVekRecordSize], kVekRecordSize), 0);
    // Each record remembers the index and path it came from.
    EXPECT_EQ(last->sourceIndex, 31);
    EXPECT_STREQ(last->sourcePath, path.c_str());
}

TEST_F(SqdCache, PredicatesCompareWholePathsAndIdentity) {
    const std::string path = write("p.sqd", SaveBuilder());
    SqdImage* image = getSQDfile(path.c_str());
    ASSERT_NE(image, nullptr);
    const std::string prefix = path.substr(0, path.size() - 1);
    const std::string longer = path + "x";
    // A path one byte shorter or longer must not compare equal, so the comparison covers the whole
    // string.
    for (const std::string* key : {&prefix, &longer}) {
        const char* text = key->c_str();
        // Both arguments are passed by address, the shape a comparator for a sorted pointer array
        // takes.
        EXPECT_NE(compareSQDpath(&image, &text), 0) << *key;
    }
    const char* same = path.c_str();
    EXPECT_EQ(compareSQDpath(&image, &same), 0);

    VekRecord* one = &image->vek[1];
    VekRecord* two = &image->vek[2];
    VekRecord* alsoOne = &image->vek[1];
    EXPECT_EQ(compareVekPointer(&one, &alsoOne), 0);
    // Unit records compare by address: vek[1] lies before vek[2], giving -1, and the same record
    // gives 0.
    EXPECT_EQ(compareVekPointer(&one, &two), -1);
}

}  // namespace
}  // namespace rostrix
