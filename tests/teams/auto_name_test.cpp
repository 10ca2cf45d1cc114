#include "teams/auto_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/tool_state.h"
#include "teams/random.h"

namespace rostrix {
namespace {

// Known answers of the generator: state = state * 1103515245 + 12345 (mod
// 2^32), each value being bits 16-30 of the new state.
TEST(RandomGenerator, DrawsTheLinearCongruentialSequence) {
    const struct {
        std::uint32_t seed;
        int values[5];
    } cases[] = {
        {1, {16838, 5758, 10113, 17515, 31051}},
        {0, {0, 21468, 9988, 22117, 3498}},
        {0xDEADBEEFu, {7169, 7993, 27334, 32065, 29715}},
        {0xFFFFFFFFu, {15929, 4409, 9862, 26718, 8713}},
    };
    for (const auto& c : cases) {
        seedRandom(c.seed);
        for (const int expected : c.values) EXPECT_EQ(nextRandom(), expected) << "seed " << c.seed;
    }
    // Seeding again starts the sequence over.
    seedRandom(1);
    EXPECT_EQ(nextRandom(), 16838);
}

struct RangeCase {
    std::uint32_t seed;
    int lo;
    int hi;
    int expected;  // randomInRange(lo, hi) right after the seed
    int next;      // the generator's next value: shows how many values the draw took
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << "seed " << c.seed << " (" << c.lo << "," << c.hi << ")"; }

class RandomInRangeTable : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RandomInRangeTable, RedrawsOnlyTheTopValues) {
    const RangeCase& c = GetParam();
    seedRandom(c.seed);
    EXPECT_EQ(randomInRange(c.lo, c.hi), c.expected);
    EXPECT_EQ(nextRandom(), c.next);
}

// For 0..2 each result takes 10922 values and 32766 and 32767 are drawn
// again; for 1..100 each takes 327 and 32700 and up are drawn again. Each
// seed's first two values are in the comment.
INSTANTIATE_TEST_SUITE_P(Cases, RandomInRangeTable,
                         ::testing::Values(RangeCase{1710144u, 0, 2, 0, 27046},      // 0, 27046
                                           RangeCase{1863403u, 0, 2, 0, 16628},      // 10921, 16628
                                           RangeCase{594932u, 0, 2, 1, 22014},       // 10922, 22014
                                           RangeCase{954608u, 0, 2, 2, 13541},       // 32765, 13541
                                           RangeCase{1007766u, 0, 2, 2, 9743},       // 32766, 25904
                                           RangeCase{1060924u, 0, 2, 0, 9006},       // 32767, 5499
                                           RangeCase{151721u, 1, 100, 1, 22086},     // 326, 22086
                                           RangeCase{204879u, 1, 100, 2, 1681},      // 327, 1681
                                           RangeCase{1513993u, 1, 100, 100, 3761},   // 32699, 3761
                                           RangeCase{245522u, 1, 100, 28, 13765},    // 32700, 9146
                                           RangeCase{1060924u, 1, 100, 17, 9006}));  // 32767, 5499

// A team whose slots hold units with the given names ("" as a name still
// fills the slot; nullptr leaves the slot empty).
class AutoTeamName : public ::testing::Test {
protected:
    void setUnits(const std::vector<const char*>& names) {
        team = TeamRecord{};
        for (int k = 0; k < kSlotCount; ++k) {
            const char* name = k < static_cast<int>(names.size()) ? names[k] : nullptr;
            if (name == nullptr) {
                clearSlot(team, k);
                continue;
            }
            units[k] = std::make_unique<VekRecord>();
            // Bytes before and after the name field, so a piece that runs
            // past the field shows.
            std::memset(units[k]->data, 'z', kVekRecordSize);
            // The name field holds the text zero-filled, or its first 29
            // bytes unterminated.
            copyField(reinterpret_cast<char*>(units[k]->data + kVekNameOffset), name, kVekNameSize);
            team.vek[k] = units[k].get();
            team.position[k] = static_cast<std::uint8_t>(k);
        }
    }
    std::string name() const { return std::string(team.name, kTeamNameSize); }
    static std::string padded(const std::string& text) { return text + std::string(kTeamNameSize - text.size(), '\0'); }

    ToolState state;
    std::unique_ptr<VekRecord> units[kSlotCount];
    TeamRecord team{};
};

struct RotationCase {
    std::vector<const char*> units;
    std::uint32_t seed;  // its two draws: the start slot (0..2) and the direction (1..100)
    const char* expected;
    int next;            // the generator's next value after the name
};

void PrintTo(const RotationCase& c, std::ostream* os) { *os << "seed " << c.seed << " -> " << c.expected; }

class AutoTeamNameRotation : public AutoTeamName, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(AutoTeamNameRotation, JoinsThePiecesFromTheDrawnStart) {
    const RotationCase& c = GetParam();
    autoNameChars = 2;
    setUnits(c.units);
    seedRandom(c.seed);
    makeAutoTeamName(team);
    EXPECT_EQ(name(), padded(c.expected));
    EXPECT_EQ(nextRandom(), c.next) << "a name makes exactly its two draws";
}

const std::vector<const char*> kThreeUnits = {"Alpha", "Bravo", "Charlie"};
const std::vector<const char*> kSlotOneEmpty = {"Alpha", nullptr, "Charlie"};

// A direction above 50 goes on to the next slot, 50 and below to the one before.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoTeamNameRotation,
    ::testing::Values(RotationCase{kThreeUnits, 2, "AlphBravChar", 10239},     // start 0, direction 70
                      RotationCase{kThreeUnits, 18, "AlphCharBrav", 12251},    // start 0, direction 3
                      RotationCase{kThreeUnits, 211, "BravCharAlph", 3750},    // start 1, direction 51
                      RotationCase{kThreeUnits, 65, "BravAlphChar", 18161},    // start 1, direction 50
                      RotationCase{kThreeUnits, 17, "CharAlphBrav", 12125},    // start 2, direction 51
                      RotationCase{kThreeUnits, 13, "CharBravAlph", 11622},    // start 2, direction 43
                      RotationCase{kSlotOneEmpty, 42, "CharAlph", 15269},      // start 1, direction 53
                      RotationCase{kSlotOneEmpty, 1, "AlphChar", 10113},       // start 1, direction 18
                      RotationCase{kSlotOneEmpty, 18, "AlphChar", 12251},      // start 0, direction 3
                      RotationCase{kSlotOneEmpty, 17, "CharAlph", 12125}));    // start 2, direction 51

TEST_F(AutoTeamName, TeamWithoutUnitsGetsAnEmptyNameAndStillDraws) {
    autoNameChars = 4;
    setUnits({});
    std::memset(team.name, 'x', kTeamNameSize);
    seedRandom(20240601u);
    makeAutoTeamName(team);
    EXPECT_EQ(name(), std::string(kTeamNameSize, '\0'));
    EXPECT_EQ(nextRandom(), 12949) << "a name makes exactly its two draws";
}

struct PieceCase {
    int chars;
    std::vector<const char*> units;
    std::string expected;  // with start 0 and a rising direction
};

// Test names show the width and the expected name, not the raw bytes (the
// struct has padding, which is no value to print).
void PrintTo(const PieceCase& c, std::ostream* os) { *os << "-a" << c.chars << " -> " << c.expected; }

class AutoTeamNamePieces : public AutoTeamName, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(AutoTeamNamePieces, CutsEachUnitNameToItsPiece) {
    const PieceCase& c = GetParam();
    autoNameChars = c.chars;
    setUnits(c.units);
    // What the field held before is wiped.
    std::memset(team.name, 'x', kTeamNameSize);
    seedRandom(2);  // start 0, direction 70
    makeAutoTeamName(team);
    EXPECT_EQ(name(), padded(c.expected));
    EXPECT_EQ(team.name[kTeamNameSize - 1], '\0');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoTeamNamePieces,
    ::testing::Values(
        // Three long names fill 24 bytes; the 25th stays zero.
        PieceCase{4, {"ABCDEFGHIJ", "KLMNOPQRSTU", "abcdefghXYZ"}, "ABCDEFGHKLMNOPQRabcdefgh"},
        // Names that fill their 29-byte field with no terminator.
        PieceCase{4,
                  {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCC"},
                  "AAAAAAAABBBBBBBBCCCCCCCC"},
        PieceCase{3, {"ABCDEFGHIJ", "KLMNOPQRSTU", "abcdefghXYZ"}, "ABCDEFKLMNOPabcdef"},
        // Shorter names give all they have; an empty name gives nothing.
        PieceCase{2, {"Al", "", "C"}, "AlC"},
        // Double-byte names: whole characters, exactly the byte cut.
        PieceCase{4,
                  {"\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8", "\x83\x41\x83\x43\x83\x45\x83\x47\x83\x49",
                   "\x8C\x8E\x89\xCE\x90\x85\x96\xD8\x8B\xE0"},
                  "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x83\x41\x83\x43\x83\x45\x83\x47\x8C\x8E\x89\xCE\x90\x85\x96\xD8"},
        // Mixed names stop before a character that would cross the piece's
        // end, and before a lead byte that ends the name.
        PieceCase{2,
                  {"A\x82\xA0\x82\xA2", "\x82\xA0\x82\xA2\x82\xA4", "AB\x82"},
                  "A\x82\xA0\x82\xA0\x82\xA2"
                  "AB"},
        PieceCase{4, {"ABC\x82\xA0\x82\xA2\x82\xA4", "\xB1\xB2\xB3\x82\xA0\x82\xA2\x82\xA4", "x"},
                  "ABC\x82\xA0\x82\xA2\xB1\xB2\xB3\x82\xA0\x82\xA2x"}));

struct PrefixCase {
    std::string name;  // the name field's bytes (zero-filled to 29)
    int limit;
    int expected;
};

void PrintTo(const PrefixCase& c, std::ostream* os) {
    *os << "name of " << c.name.size() << " bytes, limit " << c.limit;
}

class NamePrefixLengthTable : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(NamePrefixLengthTable, EndsOnACharacterBoundary) {
    const PrefixCase& c = GetParam();
    ASSERT_LE(c.name.size(), kVekNameSize);
    // Exactly the field, so reading past it shows under the sanitizer.
    const std::unique_ptr<char[]> field = std::make_unique<char[]>(kVekNameSize);
    std::memcpy(field.get(), c.name.data(), c.name.size());
    EXPECT_EQ(namePrefixLength(field.get(), c.limit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamePrefixLengthTable,
    ::testing::Values(PrefixCase{"ABCDEF", 4, 4}, PrefixCase{"AB", 8, 2}, PrefixCase{"", 8, 0},
                      // Lead bytes 0x81-0x9F and 0xE0-0xFC begin a two-byte
                      // character; their neighbours are single bytes.
                      PrefixCase{"AAA\x80\x40", 4, 4}, PrefixCase{"AAA\x81\x40", 4, 3},
                      PrefixCase{"AAA\x9F\x40", 4, 3}, PrefixCase{"AAA\xA0\x40", 4, 4},
                      PrefixCase{"AAA\xDF\x40", 4, 4}, PrefixCase{"AAA\xE0\x40", 4, 3},
                      PrefixCase{"AAA\xFC\x40", 4, 3}, PrefixCase{"AAA\xFD\x40", 4, 4},
                      PrefixCase{"AA\x82\xA0X", 4, 4}, PrefixCase{"A\x82\xA0\x82\xA2", 4, 3},
                      // A second byte that looks like a lead byte is still a second byte.
                      PrefixCase{"\x82\x82X", 2, 2}, PrefixCase{"\x82\x82\x82\x82X", 5, 5},
                      // A lead byte followed by the terminator is no character.
                      PrefixCase{"A\x82", 8, 1},
                      // Nor is one in the field's last byte, with no room for its second.
                      PrefixCase{std::string(28, 'A') + "\x82", 40, 28},
                      PrefixCase{std::string(29, 'A'), 40, 29}));

}  // namespace
}  // namespace rostrix
