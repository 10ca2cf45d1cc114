// Text in UTF-8, end to end through the executable: a script saved as UTF-8
// (with or without a byte order mark, read with or without -u) or as UTF-16
// builds the same save as the one saved in Shift_JIS; a name Shift_JIS cannot
// write, or UTF-8 in a script read as bytes, skips its line; and -u lists
// names as UTF-8.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/save_digest.h"
#include "fixtures/tool_state.h"
#include "samples/save_builder.h"
#include "text/shift_jis_text.h"

namespace rostrix {
namespace {

namespace fs = std::filesystem;

const std::string kSamples = ROSTRIX_SAMPLES_DIR;

// The same three team lines in Shift_JIS and in UTF-8: a player and a team
// named in Japanese, an ASCII line, and a team name of 20 kanji that its
// field (24 bytes) cuts after 12 whole characters.
const std::string kPlayerSjis = "\x83\x76\x83\x8C\x83\x43\x83\x84\x81\x5B\x88\xEA\x8D\x86";  // プレイヤー一号
const std::string kPlayerUtf8 = "プレイヤー一号";
const std::string kTeamSjis = "\x8D\xAC\x90\xAC \x95\x94\x91\xE0";  // 混成 部隊
const std::string kTeamUtf8 = "混成 部隊";

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int n = 0; n < times; ++n) out += text;
    return out;
}

std::string teamLines(const std::string& player, const std::string& team, const std::string& longName,
                      const char* newline = "\n") {
    return "# a comment line" + std::string(newline) + player + "\t" + team +
           "\tknights.sqd\t1\t1\tknights.sqd\t0\t4" + newline + "Skyler\tWings\tsky.sqd\t0\t3\tsky.sqd\t3\t5" +
           newline + "-\t" + longName + "\tsky.sqd\t4\t1" + newline;
}

const std::string kSjisScript = teamLines(kPlayerSjis, kTeamSjis, repeated("\x92\x86", 20));  // 中 x 20
const std::string kUtf8Script = teamLines(kPlayerUtf8, kTeamUtf8, repeated("中", 20));

// UTF-16 of either byte order, as PowerShell writes it: a byte order mark,
// then CRLF lines.
std::string utf16(const std::string& utf8, bool littleEndian) {
    std::u32string codes;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t code = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        codes += code;
        i += static_cast<std::size_t>(n);
    }
    std::string out;
    const auto unit = [&](char32_t u) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        out += littleEndian ? std::string{low, high} : std::string{high, low};
    };
    unit(0xFEFF);
    for (const char32_t code : codes) {
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return out;
}

const std::string kBom = "\xEF\xBB\xBF";
const std::string kUtf8Crlf = teamLines(kPlayerUtf8, kTeamUtf8, repeated("中", 20), "\r\n");
const std::string kAsciiLines = "Skyler\tWings\tsky.sqd\t0\t3\tsky.sqd\t3\t5\n";
const std::string kUtf8Skip =
    " is UTF-8 text, not Shift_JIS: save the script as Shift_JIS (ANSI), or run rostrix with -u\n";
const std::string kUtf8Refusal = "the script is UTF-8 text: run rostrix with -u, or save the script as Shift_JIS (ANSI)\n";

struct ScriptCase {
    const char* name;
    std::vector<std::string> options;  // before -o
    std::string task;                  // -b or -m
    std::string script;
    std::string err;
    int status;
    std::string sameAs;  // the Shift_JIS script that builds the same save (bytes, read without -u); empty: no save
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ScriptCase> kScripts = {
    {"ShiftJis", {}, "-b", kSjisScript, "", 0, kSjisScript},
    {"Utf8WithU", {"-u"}, "-b", kUtf8Script, "", 0, kSjisScript},
    {"Utf8LongOption", {"--utf8"}, "-b", kUtf8Script, "", 0, kSjisScript},
    {"Utf8BomWithoutU", {}, "-b", kBom + kUtf8Crlf, "", 0, kSjisScript},
    {"Utf8BomWithU", {"-u"}, "-b", kBom + kUtf8Script, "", 0, kSjisScript},
    {"Utf16LittleEndian", {}, "-b", utf16(kUtf8Crlf, true), "", 0, kSjisScript},
    {"Utf16BigEndianWithU", {"-u"}, "-b", utf16(kUtf8Crlf, false), "", 0, kSjisScript},
    // A team script names files alone: its byte order mark goes, the rest stands.
    {"TeamScriptUtf16", {}, "-m", utf16("knights.sqd\t3\r\nsky.sqd\t1\r\n", true), "", 0,
     "knights.sqd\t3\nsky.sqd\t1\n"},
    {"TeamScriptUtf8Bom", {}, "-m", kBom + "knights.sqd\t3\n", "", 0, "knights.sqd\t3\n"},
    // A script read as bytes whose names are UTF-8 text throughout is
    // refused whole, though some of its names (プレイヤー一号, 中) are
    // Shift_JIS too: nothing is written.
    {"Utf8WithoutU", {}, "-b", kUtf8Script, kUtf8Refusal, 1, ""},
    {"Utf8TeamNameWithoutU", {}, "-b", "Skyler\t" + kTeamUtf8 + "\tsky.sqd\t0\t3\n" + kAsciiLines, kUtf8Refusal,
     1, ""},
    // In a script of Shift_JIS names, a UTF-8 name that is no Shift_JIS
    // skips its line, and the rest is built.
    {"Utf8NameInShiftJisScript", {}, "-b", kSjisScript + "Skyler\t" + kTeamUtf8 + "\tsky.sqd\t0\t3\n",
     "skipped line 5: the team name" + kUtf8Skip, 1, kSjisScript},
    // Characters Shift_JIS lacks: the line is skipped, naming the character.
    {"CharacterShiftJisLacks", {"-u"}, "-b", "Skyler\t𠮷野家\tsky.sqd\t0\t3\n" + kAsciiLines,
     "skipped line 1: the team name holds 𠮷 (U+20BB7), which Shift_JIS cannot write\n", 1, kAsciiLines},
    {"EmojiInUtf16", {}, "-b", utf16("ゲーマー😀\tWings\tsky.sqd\t0\t3\r\n" + kAsciiLines, true),
     "skipped line 1: the player name holds 😀 (U+1F600), which Shift_JIS cannot write\n", 1, kAsciiLines},
    // Shift_JIS bytes read as UTF-8: the lines are skipped, and it is said
    // once what the script is.
    {"ShiftJisUnderU", {"-u"}, "-b", kSjisScript,
     "the script looks like Shift_JIS (ANSI): run rostrix without -u\n"
     "skipped line 2: the player name holds the byte \\x83, which is not UTF-8\n"
     "skipped line 2: the team name holds the byte \\x8D, which is not UTF-8\n"
     "skipped line 4: the team name holds the byte \\x92, which is not UTF-8\n",
     1, kAsciiLines},
};

class Utf8Scripts : public ::testing::TestWithParam<ScriptCase> {
protected:
    void SetUp() override {
        for (const char* sample : {"knights.sqd", "sky.sqd"}) fs::copy_file(kSamples + "/" + sample, dir_.file(sample));
    }
    static void writeText(const std::string& path, const std::string& text) {
        writeFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    static std::string saveOf(const std::string& path) {
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        return stampedOn(std::string(bytes.begin(), bytes.end()), 126, 1, 1);
    }
    TempDir dir_;
    WorkingDirectory inside_{dir_.path()};
};

TEST_P(Utf8Scripts, BuildTheSameSaveAsShiftJis) {
    const ScriptCase& c = GetParam();
    writeText("script.txt", c.script);
    std::vector<std::string> args = c.options;
    for (const std::string& arg : {std::string("-o"), std::string("out.sqd"), c.task, std::string("script.txt")}) {
        args.push_back(arg);
    }
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    if (c.sameAs.empty()) {
        EXPECT_FALSE(fs::exists("out.sqd"));
        return;
    }

    writeText("expected.txt", c.sameAs);
    const ToolRun reference = runTool({"-o", "expected.sqd", c.task, "expected.txt"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_EQ(digestOf(saveOf("out.sqd")), digestOf(saveOf("expected.sqd")));
}

INSTANTIATE_TEST_SUITE_P(Cli, Utf8Scripts, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// `text` in Shift_JIS, as a script saved as ANSI on a Japanese Windows holds
// it.
std::string shiftJis(const std::string& text) {
    std::string out;
    if (utf8ToShiftJis(text, out)) ADD_FAILURE() << text << " has no Shift_JIS";
    return out;
}

// A script typed in Notepad is UTF-8 without a byte order mark, with CRLF
// lines. Without -u it is refused whole, whichever of its names are also
// well-formed Shift_JIS (アーサー, 騎士団, カフェ, プレイヤー) or not
// (ランスロット, 円卓の騎士); with -u, or saved as Shift_JIS, it builds the
// same save.
TEST(WholeScripts, ANotepadScriptIsRefusedWithoutUAndBuiltWithIt) {
    TempDir dir;
    WorkingDirectory inside(dir.path());
    fs::copy_file(kSamples + "/sky.sqd", "sky.sqd");
    const std::vector<std::uint8_t> old = SaveBuilder().player("Old").bytes();
    const std::pair<std::string, std::string> names[] = {
        {"アーサー", "騎士団"}, {"ランスロット", "忍者"}, {"カフェ", "竜騎士"},
        {"ガウェイン", "魔術師"}, {"ドラゴン", "剣士"},   {"プレイヤー", "円卓の騎士"},
    };
    for (const auto& [player, team] : names) {
        SCOPED_TRACE(player + " " + team);
        const auto line = [](const std::string& p, const std::string& t) {
            return p + "\t" + t + "\tsky.sqd\t0\t3\r\nSkyler\tWings\tsky.sqd\t1\t4\r\n";
        };
        const std::string notepad = line(player, team);
        writeFileBytes("notepad.txt", std::vector<std::uint8_t>(notepad.begin(), notepad.end()));
        // An output that exists stays as it was; a missing one stays missing.
        writeFileBytes("out.sqd", old);
        const ToolRun refused = runTool({"-o", "out.sqd", "-b", "notepad.txt"});
        EXPECT_EQ(fromTextMode(refused.err), kUtf8Refusal);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(readFileBytes("out.sqd") == old);
        EXPECT_EQ(runTool({"-o", "new.sqd", "-b", "notepad.txt"}).status, 1);
        EXPECT_FALSE(fs::exists("new.sqd"));

        const ToolRun withU = runTool({"-u", "-o", "utf8.sqd", "-b", "notepad.txt"});
        EXPECT_EQ(withU.err, "");
        EXPECT_EQ(withU.status, 0);
        const std::string sjis = line(shiftJis(player), shiftJis(team));
        writeFileBytes("ansi.txt", std::vector<std::uint8_t>(sjis.begin(), sjis.end()));
        const ToolRun ansi = runTool({"-o", "ansi.sqd", "-b", "ansi.txt"});
        EXPECT_EQ(ansi.err, "");
        EXPECT_EQ(ansi.status, 0);
        const auto stamped = [](const std::string& path) {
            const std::vector<std::uint8_t> bytes = readFileBytes(path);
            return digestOf(stampedOn(std::string(bytes.begin(), bytes.end()), 126, 1, 1));
        };
        EXPECT_EQ(stamped("utf8.sqd"), stamped("ansi.sqd"));
        const ToolRun listed = runTool({"-u", "-l", "ansi.sqd"});
        EXPECT_NE(fromTextMode(listed.out).find("\t" + player + "\t" + team + "\t"), std::string::npos) << listed.out;
    }
}

// Scripts read as today: half-width katakana in Shift_JIS, whose bytes are
// two-byte UTF-8 too (ﾄｼ reads as ļ, ﾃｧ as ç), and, where paths are bytes,
// a Shift_JIS script that names a save by a UTF-8 file name.
TEST(WholeScripts, ShiftJisScriptsThatLookLikeUtf8InPartAreReadAsShiftJis) {
    TempDir dir;
    WorkingDirectory inside(dir.path());
    fs::copy_file(kSamples + "/sky.sqd", "sky.sqd");
    struct Case {
        const char* name;
        std::string script;
        std::string listed;  // the team line's names, as -u lists them
    };
    std::vector<Case> cases = {
        {"half-width katakana", "\xC4\xBC\t\xC3\xA7\tsky.sqd\t0\t3\r\n", "ﾄｼ\tﾃｧ"},
    };
#ifndef _WIN32
    fs::copy_file("sky.sqd", "騎士団.sqd");
    cases.push_back({"a UTF-8 file name", shiftJis("アーサー") + "\t-\t騎士団.sqd\t0\t3\n", "アーサー\t"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes("script.txt", std::vector<std::uint8_t>(c.script.begin(), c.script.end()));
        const ToolRun run = runTool({"-o", "out.sqd", "-b", "script.txt"});
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        const ToolRun listed = runTool({"-u", "-l", "out.sqd"});
        EXPECT_NE(fromTextMode(listed.out).find("\t" + c.listed), std::string::npos) << listed.out;
    }
}

// The listings of the samples after -u, as the README shows them.
TEST(Utf8Listings, SamplesAsTheReadmeShowsThem) {
    TempDir dir;
    WorkingDirectory inside(dir.path());
    fs::create_directory("samples");
    for (const char* sample : {"knights.sqd", "sky.sqd"}) {
        fs::copy_file(kSamples + "/" + sample, std::string("samples/") + sample);
    }
    const ToolRun teams = runTool({"-u", "-l", "samples/knights.sqd", "samples/sky.sqd"});
    EXPECT_EQ(fromTextMode(teams.out),
              "samples/knights.sqd\t0\t1\t1\t0\t4\t2\t7\tアーサー\t円卓\t騎士団長\tナイト\tLancelot\n"
              "samples/knights.sqd\t1\t2\t0\t3\t2\t-1\t-1\tアーサー\tVanguard\tLancelot\tGawain\t\n"
              "samples/knights.sqd\t3\t4\t4\t-1\t-1\t5\t3\tMerlin\t魔法隊\t魔術師マーリン\t\tPercival\n"
              "samples/sky.sqd\t0\t0\t3\t1\t4\t3\t5\tSkyler\tWings\tFalcon\tGriffin\tPegasus\n"
              "samples/sky.sqd\t1\t4\t1\t2\t4\t1\t7\tSkyler\tDragoons\t天空騎士\tWyvern\tGriffin\n"
              "samples/sky.sqd\t2\t-1\t-1\t5\t2\t-1\t-1\tSkyler\tScouts\t\tRoc\t\n");
    EXPECT_EQ(teams.status, 0);
    const ToolRun units = runTool({"--utf8", "-k", "samples/knights.sqd"});
    EXPECT_EQ(fromTextMode(units.out),
              "samples/knights.sqd\t1\t1\t騎士団長\nsamples/knights.sqd\t0\t4\tナイト\n"
              "samples/knights.sqd\t2\t7\tLancelot\nsamples/knights.sqd\t2\t0\tLancelot\n"
              "samples/knights.sqd\t3\t2\tGawain\nsamples/knights.sqd\t4\t4\t魔術師マーリン\n"
              "samples/knights.sqd\t5\t3\tPercival\n");
    // Without -u the names are the file's own bytes, as before.
    const ToolRun bytes = runTool({"-k", "samples/sky.sqd"});
    EXPECT_NE(bytes.out.find("\x93\x56\x8B\xF3\x8B\x52\x8E\x6D"), std::string::npos);  // 天空騎士
}

// Names that are no Shift_JIS: each stray byte shows as \xHH. In a check line
// a backslash then always begins such an escape, so that a name holding the
// text \x83 shows apart from one holding the byte 0x83, and a control byte
// forges no column.
TEST(Utf8Listings, BytesThatAreNoShiftJis) {
    TempDir dir;
    WorkingDirectory inside(dir.path());
    const struct {
        const char* name;
        std::string player;
        std::string checked;  // the player column of -u -c
    } cases[] = {
        {"a Shift_JIS name", "\x83\x41\x81\x5B\x83\x54\x81\x5B", "アーサー"},
        {"a katakana whose second byte is 0x5C", "\x83\x5CZ", "ソZ"},
        {"a half-width katakana", "\xB1", "ｱ"},
        {"a lead byte with no second", "Z\x83", "Z\\x83"},
        {"a lead byte and a backslash that make no character", "\x85\\", "\\x85\\x5C"},
        {"the text \\x83", "\\x83", "\\x5Cx83"},
        {"a tab, 0x7F and 0x80", "A\tB\x7F\x80", "A\\x09B\\x7F\\x80"},
        {"a byte Shift_JIS never uses", "\xFD!", "\\xFD!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> save = SaveBuilder().player(c.player).bytes();
        writeFileBytes("p.sqd", save);
        const ToolRun check = runTool({"-u", "-c", "p.sqd"});
        EXPECT_EQ(fromTextMode(check.out), "p.sqd\tok\t" + c.checked + "\t\n");
        EXPECT_EQ(check.status, 0);
    }

    // A listing writes a name's stray bytes \xHH, its characters as UTF-8.
    writeFileBytes("t.sqd",
                   SaveBuilder().team(0, "\xFD\x83\x41", "Z\x83").unit(0, "\xB1\xA0").slot(0, 0, 0, 4).bytes());
    const ToolRun listed = runTool({"-u", "-l", "t.sqd"});
    EXPECT_NE(listed.out.find("\tZ\\x83\t\\xFDア\tｱ\\xA0\t"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.status, 0);
}

}  // namespace
}  // namespace rostrix
