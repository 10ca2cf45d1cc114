// Shift_JIS characters both ways: every two-byte code, the single bytes, and
// the characters that are written as the code of another.
#include <gtest/gtest.h>

#include <string>

#include "text/shift_jis.h"
#include "text/shift_jis_code.h"

namespace rostrix {

namespace {

// The code that `code` is written as, two hexadecimal digits a byte, or "-"
// when Shift_JIS cannot write it.
std::string written(char32_t code) {
    unsigned char bytes[2];
    const int n = encodeShiftJisCharacter(code, bytes);
    char text[8] = "-";
    if (n == 1) std::snprintf(text, sizeof text, "%02X", bytes[0]);
    if (n == 2) std::snprintf(text, sizeof text, "%02X%02X", bytes[0], bytes[1]);
    return text;
}

bool isTrailByte(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace

// Every code of a lead and a trail byte that stands for a character is written
// back as a code that decodes to the same character: itself, unless an
// earlier code holds that character too, or it lies in the NEC-selected rows.
TEST(ShiftJisCodeTest, EveryTwoByteCodeRoundTrips) {
    int characters = 0;
    int kept = 0;
    int necSelected = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrailByte(trail)) continue;
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const ShiftJisCharacter c = decodeShiftJisCharacter(code, 0);
            if (!c.valid) continue;
            ++characters;
            SCOPED_TRACE(testing::Message() << std::hex << lead << trail);
            ASSERT_EQ(c.length, 2u);
            unsigned char bytes[2];
            ASSERT_EQ(encodeShiftJisCharacter(c.code, bytes), 2);
            const std::string back(reinterpret_cast<const char*>(bytes), 2);
            const ShiftJisCharacter again = decodeShiftJisCharacter(back, 0);
            ASSERT_TRUE(again.valid);
            EXPECT_EQ(again.code, c.code);
            if (back == code) {
                ++kept;
            } else if (lead == 0xED || lead == 0xEE) {
                ++necSelected;
                EXPECT_TRUE(bytes[0] != 0xED && bytes[0] != 0xEE);
            } else {
                EXPECT_LT(back, code);
            }
        }
    }
    // JIS X 0208 with the NEC and IBM extensions (7,724 codes) and 1,880
    // user-defined characters. The NEC-selected rows hold 374 codes; 24 more
    // repeat the character of an earlier code (the NEC row 13 against row 2,
    // the IBM extensions against both).
    EXPECT_EQ(characters, 9604);
    EXPECT_EQ(necSelected, 374);
    EXPECT_EQ(kept, 9206);
}

TEST(ShiftJisCodeTest, SingleBytes) {
    for (unsigned b = 0; b <= 0xFF; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const ShiftJisCharacter c = decodeShiftJisCharacter(byte, 0);
        SCOPED_TRACE(b);
        EXPECT_EQ(c.length, 1u);
        if (b <= 0x80) {
            // ASCII (0x5C is the backslash, 0x7E the tilde) and 0x80 stand
            // for themselves.
            EXPECT_TRUE(c.valid);
            EXPECT_EQ(c.code, b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            EXPECT_TRUE(c.valid);
            EXPECT_EQ(c.code, 0xFF61 + b - 0xA1);
        } else {
            // A lead byte with nothing after it, 0xA0 and 0xFD to 0xFF.
            EXPECT_FALSE(c.valid);
        }
        if (c.valid) {
            unsigned char out[2];
            ASSERT_EQ(encodeShiftJisCharacter(c.code, out), 1);
            EXPECT_EQ(out[0], b);
        }
    }
}

TEST(ShiftJisCodeTest, TwoByteCodesThatStandForNothing) {
    struct Case {
        const char* bytes;
        std::size_t faultLength;
    };
    // A trail byte out of range, or a pair in an empty row: an ASCII second
    // byte is a character of its own, any other is part of the fault.
    const Case cases[] = {
        {"\x81\x20", 1}, {"\x81\x7F", 1}, {"\x81\xFD", 2}, {"\x81\xFF", 2}, {"\x85\x40", 1},
        {"\x85\x80", 2}, {"\xEF\x40", 1}, {"\xEB\x9F", 2}, {"\x81\xAD", 2}, {"\x9F\x0A", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const ShiftJisCharacter got = decodeShiftJisCharacter(c.bytes, 0);
        EXPECT_FALSE(got.valid);
        EXPECT_EQ(got.length, c.faultLength);
    }
}

TEST(ShiftJisCodeTest, KnownCharacters) {
    struct Case {
        char32_t code;
        const char* writtenAs;
    };
    const Case cases[] = {
        {U'A', "41"},
        {U'\\', "5C"},
        {U'~', "7E"},
        {0x80, "80"},
        {U'¥', "5C"},
        {U'‾', "7E"},
        {U'ｱ', "B1"},
        {U'ﾟ', "DF"},
        {U'　', "8140"},
        {U'ー', "815B"},
        {U'＼', "815F"},
        {U'～', "8160"},
        {U'〜', "8160"},  // the wave dash that JIS mappings give 0x8160
        {U'∥', "8161"},
        {U'‖', "8161"},
        {U'－', "817C"},
        {U'−', "817C"},  // the minus sign
        {U'―', "815C"},
        {U'—', "815C"},  // the em dash
        {U'￠', "8191"},
        {U'¢', "8191"},
        {U'£', "8192"},
        {U'¬', "81CA"},
        {U'￢', "81CA"},  // also 0xEEF9 and 0xFA54
        {U'≒', "81E0"},  // also 0x8790
        {U'∵', "81E6"},  // also 0x879A and 0xFA5B
        {U'ア', "8341"},
        {U'亜', "889F"},
        {U'①', "8740"},
        {U'Ⅰ', "8754"},  // also 0xFA4A
        {U'ⅰ', "FA40"},  // also 0xEEEF
        {U'纊', "FA5C"},  // also 0xED40
        {U'黑', "FC4B"},
        {0xE000, "F040"},
        {0xE757, "F9FC"},
        // What Shift_JIS cannot write.
        {0xE758, "-"},
        {0xA0, "-"},
        {0xA6, "-"},
        {0xFEFF, "-"},
        {0xFFFD, "-"},
        {U'𠮷', "-"},
        {U'😀', "-"},
        {U'한', "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned long>(c.code));
        EXPECT_EQ(written(c.code), c.writtenAs);
    }
}

}  // namespace rostrix
