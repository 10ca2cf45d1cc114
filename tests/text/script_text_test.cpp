// The text of a script by its byte order mark: UTF-8 with the mark dropped,
// UTF-16 of either byte order as UTF-8, anything else byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixtures/tool_state.h"
#include "text/script_text.h"

namespace rostrix {

namespace {

using namespace std::string_literals;

struct ScriptCase {
    const char* name;
    std::string bytes;
    std::string text;
    ScriptEncoding encoding;
};

const std::string kReplacement = "\xEF\xBF\xBD";

const ScriptCase kScripts[] = {
    {"Empty", "", "", ScriptEncoding::Bytes},
    {"Ascii", "a.sqd\t1\t2\r\n", "a.sqd\t1\t2\r\n", ScriptEncoding::Bytes},
    {"ShiftJis", "\x83\x76\x83\x8C\tx\n", "\x83\x76\x83\x8C\tx\n", ScriptEncoding::Bytes},
    // Bytes that begin like a mark but are none are given as they are.
    {"LoneEF", "\xEF", "\xEF", ScriptEncoding::Bytes},
    {"CutUtf8Mark", "\xEF\xBB", "\xEF\xBB", ScriptEncoding::Bytes},
    {"AlmostUtf8Mark", "\xEF\xBBx\n", "\xEF\xBBx\n", ScriptEncoding::Bytes},
    {"EFThenOther", "\xEF\x40", "\xEF\x40", ScriptEncoding::Bytes},
    {"LoneFF", "\xFF", "\xFF", ScriptEncoding::Bytes},
    {"FFThenOther", "\xFF\xFD", "\xFF\xFD", ScriptEncoding::Bytes},
    {"FEThenOther", "\xFE" "a", "\xFE" "a", ScriptEncoding::Bytes},
    {"UnicodeText", "\xE3\x83\x97\n", "\xE3\x83\x97\n", ScriptEncoding::Bytes},
    {"Utf8Mark", "\xEF\xBB\xBF" "a.sqd\t\xE6\xB7\xB7\n", "a.sqd\t\xE6\xB7\xB7\n", ScriptEncoding::Utf8},
    {"Utf8MarkOnly", "\xEF\xBB\xBF", "", ScriptEncoding::Utf8},
    // Only the first mark is the script's: a second is text.
    {"Utf8MarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx", ScriptEncoding::Utf8},
    {"Utf16LittleEndian", "\xFF\xFE" "a\0\t\0\x42\x30\r\0\n\0"s, "a\t\xE3\x81\x82\r\n",
     ScriptEncoding::Utf16LittleEndian},
    {"Utf16BigEndian", "\xFE\xFF\0a\0\t\x30\x42\0\n"s, "a\t\xE3\x81\x82\n", ScriptEncoding::Utf16BigEndian},
    {"Utf16MarkOnly", "\xFF\xFE", "", ScriptEncoding::Utf16LittleEndian},
    {"Utf16Nul", "\xFF\xFE\0\0x\0"s, "\0x"s, ScriptEncoding::Utf16LittleEndian},
    {"Utf16EveryWidth", "\xFF\xFE" "A\0\xE9\0\x42\x30\x3D\xD8\x00\xDE"s, "A\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80",
     ScriptEncoding::Utf16LittleEndian},
    // A surrogate pair, and halves of one without the other.
    {"SurrogatePairLittleEndian", "\xFF\xFE\x42\xD8\xB7\xDF"s, "\xF0\xA0\xAE\xB7", ScriptEncoding::Utf16LittleEndian},
    {"SurrogatePairBigEndian", "\xFE\xFF\xD8\x42\xDF\xB7"s, "\xF0\xA0\xAE\xB7", ScriptEncoding::Utf16BigEndian},
    {"HighSurrogateAtEnd", "\xFF\xFE" "a\0\x42\xD8"s, "a" + kReplacement, ScriptEncoding::Utf16LittleEndian},
    {"HighSurrogateThenCharacter", "\xFF\xFE\x42\xD8" "a\0"s, kReplacement + "a", ScriptEncoding::Utf16LittleEndian},
    {"HighSurrogateThenPair", "\xFF\xFE\x42\xD8\x42\xD8\xB7\xDF"s, kReplacement + "\xF0\xA0\xAE\xB7",
     ScriptEncoding::Utf16LittleEndian},
    {"LowSurrogateAlone", "\xFF\xFE\xB7\xDF" "b\0"s, kReplacement + "b", ScriptEncoding::Utf16LittleEndian},
    {"OddByteAtEnd", "\xFF\xFE" "a\0b"s, "a" + kReplacement, ScriptEncoding::Utf16LittleEndian},
};

}  // namespace

TEST(ScriptTextTest, DecodesByTheMark) {
    for (const ScriptCase& c : kScripts) {
        SCOPED_TRACE(c.name);
        ScriptEncoding encoding = ScriptEncoding::Bytes;
        EXPECT_EQ(decodeScriptText(c.bytes, &encoding), c.text);
        EXPECT_EQ(encoding, c.encoding);
    }
}

// From a stream the same text comes, byte by byte, and the end stays the end.
TEST(ScriptTextTest, ReadsAStream) {
    for (const ScriptCase& c : kScripts) {
        SCOPED_TRACE(c.name);
        ScriptStream script(c.bytes);
        ScriptDecoder decoder = openScriptDecoder(script.stream());
        EXPECT_EQ(scriptEncoding(decoder), c.encoding);
        std::string text;
        for (int b = nextScriptByte(decoder); b != EOF; b = nextScriptByte(decoder)) text += static_cast<char>(b);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(nextScriptByte(decoder), EOF);
        EXPECT_FALSE(std::ferror(script.stream()));
    }
}

// A script as Windows PowerShell writes it: UTF-16, little-endian, CRLF.
TEST(ScriptTextTest, PowerShellScript) {
    const std::u16string lines = u"samples\\knights.sqd\t1\tプレイヤー一号\t混成 部隊\r\n";
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : lines) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    EXPECT_EQ(decodeScriptText(bytes), "samples\\knights.sqd\t1\tプレイヤー一号\t混成 部隊\r\n");
}

}  // namespace rostrix
