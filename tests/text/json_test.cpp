// The JSON string writer: every string it writes is JSON that any reader
// takes, and nothing of the bytes it was given is lost.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixtures/json_reader.h"
#include "text/json.h"

namespace rostrix {
namespace {

TEST(JsonStrings, EscapeWhatJsonCannotHoldAndMarkWhatIsNoUtf8) {
    struct Case {
        std::string bytes;
        std::string written;
        bool whole;
    };
    const Case cases[] = {
        {"plain", "\"plain\"", true},
        {"\"\\\n\t\r", "\"\\\"\\\\\\n\\t\\r\"", true},
        {std::string("\x01\x1F\x7F\0", 4), "\"\\u0001\\u001f\\u007f\\u0000\"", true},
        {"円卓 😀", "\"円卓 😀\"", true},
        // A stray byte, a cut character, a surrogate and an overlong form.
        {"a\xFF" "b", "\"a\\\\xFFb\"", false},
        {"\xE5\x86", "\"\\\\xE5\\\\x86\"", false},
        {"\xED\xA0\x80", "\"\\\\xED\\\\xA0\\\\x80\"", false},
        {"\xC0\xAF", "\"\\\\xC0\\\\xAF\"", false},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(appendJsonString(out, c.bytes), c.whole) << c.written;
        EXPECT_EQ(out, c.written);
        const std::optional<JsonValue> read = readJson(out);
        ASSERT_TRUE(read) << out;
        if (c.whole) {
            EXPECT_EQ(read->string, c.bytes);
        }
    }
}

TEST(JsonStrings, BytesStandBesideTextThatWouldLoseThem) {
    JsonObject object;
    object.string("a", "ok").string("b", "x\xFF").name("c", "\x83\x41\\x41").name("d", "\xED\x40").name("e", "\x83");
    const std::optional<JsonValue> read = readJson(object.close());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->find("a_bytes") == nullptr);
    EXPECT_EQ(read->at("b").string, "x\\xFF");
    EXPECT_EQ(read->at("b_bytes").string, "78ff");
    // A name's text is the -u listing's: no bytes where it converts back.
    EXPECT_EQ(read->at("c").string, "ア\\x41");
    EXPECT_TRUE(read->find("c_bytes") == nullptr);
    // 0xED40 reads as a kanji that Shift_JIS writes 0xFA5C.
    EXPECT_EQ(read->at("d").string, "纊");
    EXPECT_EQ(read->at("d_bytes").string, "ed40");
    // A lead byte alone.
    EXPECT_EQ(read->at("e").string, "\\x83");
    EXPECT_EQ(read->at("e_bytes").string, "83");
}

}  // namespace
}  // namespace rostrix
