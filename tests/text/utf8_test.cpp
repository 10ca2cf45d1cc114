// UTF-8: one character each way, and telling a UTF-8 name from other bytes.
#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace rostrix {

// Encodes every scalar value from 0 to 0x10FFFF and decodes it from offset 0; the decoded length
// must equal the whole encoded string, so a decode that stops early fails too.
TEST(Utf8Test, EveryCharacterRoundTrips) {
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        // Surrogates U+D800–U+DFFF are skipped because the decoder refuses their encodings, as the
        // ED A0 80 case below checks.
        if (code >= 0xD800 && code <= 0xDFFF) continue;
        std::string text;
        appendUtf8(text, code);
        const Utf8Character c = decodeUtf8Character(text, 0);
        // characterCode names the failing value in the message, for example U+20BB7.
        ASSERT_EQ(c.length, text.size()) << characterCode(code);
        ASSERT_EQ(c.code, code);
    }
}

TEST(Utf8Test, BytesThatAreNoCharacter) {
    const char* const cases[] = {
        "\x80",              // a continuation byte alone
        "\xBF",              //
        "\xC0\x80",          // overlong forms
        "\xC1\xBF",          //
        "\xE0\x9F\xBF",      //
        "\xF0\x8F\xBF\xBF",  //
        "\xED\xA0\x80",      // surrogates
        "\xED\xBF\xBF",      //
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5\x80\x80\x80",  //
        "\xFF",              //
        "\xE3\x81",          // cut short
        "\xE3\x81\x41",      // a continuation byte missing
        "\xF0\xA0\xAE",      //
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        // A length of 0 is how the decoder reports bytes that begin no character.
        EXPECT_EQ(decodeUtf8Character(bytes, 0).length, 0u);
    }
}

TEST(Utf8Test, Utf8Text) {
    EXPECT_TRUE(isUtf8Text(""));
    EXPECT_TRUE(isUtf8Text("Knights 2"));
    EXPECT_TRUE(isUtf8Text("a\xF0\xA0\xAE\xB7"));
    // The four-byte character is cut after three bytes, so the whole text is refused.
    EXPECT_FALSE(isUtf8Text("a\xF0\xA0\xAE"));
    EXPECT_FALSE(isUtf8Text("\x83\x76"));
}

TEST(Utf8Test, NonAsciiUtf8) {
    EXPECT_TRUE(isNonAsciiUtf8("\xE3\x83\x97\xE3\x83\xAC\xE3\x82\xA4\xE3\x83\xA4\xE3\x83\xBC"));  // プレイヤー
    EXPECT_TRUE(isNonAsciiUtf8("Team \xE6\xB7\xB7"));
    // Empty text holds no non-ASCII character, so this is false while isUtf8Text("") is true.
    EXPECT_FALSE(isNonAsciiUtf8(""));
    EXPECT_FALSE(isNonAsciiUtf8("Knights 2"));
    // The first byte, 0x83, falls in 0x80–0xBF and is a lone continuation byte, so this is not
    // UTF-8.
    EXPECT_FALSE(isNonAsciiUtf8("\x83\x76\x83\x8C\x83\x43\x83\x84\x81\x5B"));  // プレイヤー in Shift_JIS
    EXPECT_FALSE(isNonAsciiUtf8("\xE3\x83\x97\xE3\x83"));                      // cut inside a character
}

TEST(Utf8Test, CharacterCode) {
    EXPECT_EQ(characterCode(U'A'), "U+0041");
    EXPECT_EQ(characterCode(U'あ'), "U+3042");
    EXPECT_EQ(characterCode(U'𠮷'), "U+20BB7");
    EXPECT_EQ(characterCode(0x10FFFF), "U+10FFFF");
}

}  // namespace rostrix
