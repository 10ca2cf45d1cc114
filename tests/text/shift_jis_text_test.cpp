// Names between Shift_JIS and UTF-8: listing text with the bytes that are no
// Shift_JIS kept as \xHH, and script names converted or refused at the first
// character Shift_JIS cannot write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqd/image.h"
#include "text/shift_jis_text.h"

namespace rostrix {

namespace {

struct NameCase {
    std::string shiftJis;
    std::string utf8;
    bool isShiftJis;
};

// Bytes held in strings may hold NULs.
std::string bytes(const char* text, std::size_t length) { return std::string(text, length); }

const NameCase kNames[] = {
    {"", "", true},
    {"Knights 2", "Knights 2", true},
    // The sample saves' names.
    {"\x83\x41\x81\x5B\x83\x54\x81\x5B", "アーサー", true},
    {"\x8B\x52\x8E\x6D\x92\x63\x92\xB7", "騎士団長", true},
    {"\x96\x82\x8F\x70\x8E\x74\x83\x7D\x81\x5B\x83\x8A\x83\x93", "魔術師マーリン", true},
    {"\x89\x7E\x91\xEC", "円卓", true},
    {"\x96\x82\x96\x40\x91\xE0", "魔法隊", true},
    {"\x83\x80\x83\x54\x83\x56", "ムサシ", true},
    {"\x98\x51\x90\x6C", "浪人", true},
    {"\x8E\x98\x91\xE5\x8F\xAB", "侍大将", true},
    {"\x89\x65\x82\xCC\x97\xA2", "影の里", true},
    {"\x93\x56\x8B\xF3\x8B\x52\x8E\x6D", "天空騎士", true},
    {"\x83\x76\x83\x8C\x83\x43\x83\x84\x81\x5B", "プレイヤー", true},  // the default player name
    {"\x8D\xAC\x90\xAC\x20\x95\x94\x91\xE0", "混成 部隊", true},
    // Half-width katakana, the backslash byte, 0x80 and a user-defined character.
    {"\xB1\xB2\xB3", "ｱｲｳ", true},
    {"C:\\x\\~", "C:\\x\\~", true},
    {"\x80", "\xC2\x80", true},
    {"\xF0\x40", "\xEE\x80\x80", true},
    // No Shift_JIS: a lead byte at the end, a pair that stands for nothing,
    // bytes that begin nothing, a name cut inside a character.
    {"A\x81", "A\\x81", false},
    {"\x81\x20Z", "\\x81 Z", false},
    {"\x85\x40", "\\x85@", false},
    {"\x81\xFF" "B", "\\x81\\xFFB", false},
    {"\xA0\xFD\xFE\xFF", "\\xA0\\xFD\\xFE\\xFF", false},
    {"\x83\x41\x83", "ア\\x83", false},
    // UTF-8 saved as a name: read as Shift_JIS it is mostly other characters.
    {"\xE3\x83\x97", "繝\\x97", false},
};

}  // namespace

TEST(ShiftJisTextTest, ToUtf8) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(shiftJisToUtf8(c.shiftJis), c.utf8);
        EXPECT_EQ(isShiftJisText(c.shiftJis), c.isShiftJis);
    }
    EXPECT_EQ(shiftJisToUtf8(bytes("a\0b", 3)), bytes("a\0b", 3));
}

// Every name that is Shift_JIS is written back as the same bytes.
TEST(ShiftJisTextTest, NamesRoundTrip) {
    for (const NameCase& c : kNames) {
        if (!c.isShiftJis) continue;
        SCOPED_TRACE(c.utf8);
        std::string out;
        EXPECT_FALSE(utf8ToShiftJis(c.utf8, out).has_value());
        EXPECT_EQ(out, c.shiftJis);
    }
}

TEST(ShiftJisTextTest, ToShiftJis) {
    struct Case {
        std::string utf8;
        std::string shiftJis;
    };
    const Case cases[] = {
        {"プレイヤー一号", "\x83\x76\x83\x8C\x83\x43\x83\x84\x81\x5B\x88\xEA\x8D\x86"},
        {"¥100‾", "\x5C" "100\x7E"},
        {"〜−", "\x81\x60\x81\x7C"},
        {"纊", "\xFA\x5C"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out = "kept:";
        EXPECT_FALSE(utf8ToShiftJis(c.utf8, out).has_value());
        EXPECT_EQ(out, "kept:" + c.shiftJis);
    }
}

TEST(ShiftJisTextTest, TheFirstCharacterShiftJisCannotWrite) {
    struct Case {
        std::string utf8;
        ShiftJisGap gap;
        std::string before;  // what was converted before it
    };
    const Case cases[] = {
        {"ab😀c😀", {2, 4, U'😀', true}, "ab"},
        {"𠮷野家", {0, 4, U'𠮷', true}, ""},
        {"Team\xC2\xA0" "1", {4, 2, 0xA0, true}, "Team"},
        {"\xEF\xBB\xBFname", {0, 3, 0xFEFF, true}, ""},
        {"a\xFF" "b", {1, 1, 0, false}, "a"},
        {"ア\xE3\x81", {3, 1, 0, false}, "\x83\x41"},
        {"\x83\x76\x83\x8C", {0, 1, 0, false}, ""},  // Shift_JIS given as UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out;
        const std::optional<ShiftJisGap> gap = utf8ToShiftJis(c.utf8, out);
        ASSERT_TRUE(gap.has_value());
        EXPECT_EQ(gap->offset, c.gap.offset);
        EXPECT_EQ(gap->length, c.gap.length);
        EXPECT_EQ(gap->isUtf8, c.gap.isUtf8);
        if (c.gap.isUtf8) {
            EXPECT_EQ(gap->code, c.gap.code);
        }
        EXPECT_EQ(out, c.before);
    }
}

// A converted name longer than its field keeps whole Shift_JIS characters.
TEST(ShiftJisTextTest, ConvertedNameCutToItsField) {
    std::string name;
    ASSERT_FALSE(utf8ToShiftJis("混成部隊混成部隊混成部隊混成部隊", name).has_value());
    ASSERT_EQ(name.size(), 32u);
    char field[kTeamNameSize];
    copyNameField(field, name.c_str(), sizeof field);
    EXPECT_EQ(std::string(field, sizeof field), name.substr(0, 24) + '\0');
    EXPECT_EQ(shiftJisToUtf8(field), "混成部隊混成部隊混成部隊");
}

}  // namespace rostrix
