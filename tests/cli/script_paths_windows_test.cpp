// rostrix.exe without -u, given a script that says it is UTF-8 text (a UTF-8
// or UTF-16 byte order mark, as Notepad and PowerShell write): the save
// files the script names are UTF-8 too, and open by their Unicode names on
// any Windows language, while paths on the command line stay in the ANSI code
// page. Messages show such a path in the ANSI code page, as the rest of the
// run's text. The suite runs these under a Japanese (932) and an English
// (1252) code page.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/save_digest.h"
#include "fixtures/tool_state.h"
#include "fixtures/windows_text.h"
#include "samples/save_builder.h"

namespace rostrix {
namespace {

namespace fs = std::filesystem;

// A save named in Japanese, which code page 932 writes and 1252 does not.
const std::wstring kJapaneseSave = L"\u6DF7\u6210 \u90E8\u968A.sqd";  // 混成 部隊.sqd

enum class Encoding { Utf8, Utf8WithBom, Utf16LittleEndian, ShiftJis };

std::string encoded(const std::wstring& text, Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8:
            return utf8Of(text);
        case Encoding::Utf8WithBom:
            return "\xEF\xBB\xBF" + utf8Of(text);
        case Encoding::Utf16LittleEndian: {
            std::string bytes = "\xFF\xFE";
            for (const wchar_t unit : text) {
                bytes += static_cast<char>(unit & 0xFF);
                bytes += static_cast<char>((unit >> 8) & 0xFF);
            }
            return bytes;
        }
        case Encoding::ShiftJis:
            return textInCodePage(932, text);
    }
    return std::string();
}

class ScriptPaths : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(fs::path(ROSTRIX_SAMPLES_DIR) / "knights.sqd", fs::path(dir_.path()) / kJapaneseSave);
        fs::copy_file(fs::path(ROSTRIX_SAMPLES_DIR) / "sky.sqd", fs::path(dir_.file("sky.sqd")));
    }

    // Runs `options`, then `task` on a script of `text` saved in `encoding`,
    // writing the save `output`.
    static ToolRun build(std::vector<std::string> options, const std::string& task, const std::wstring& text,
                         Encoding encoding, const std::string& output) {
        const std::string script = output + ".txt";
        const std::string bytes = encoded(text, encoding);
        writeFileBytes(script, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        for (const std::string& arg : {std::string("-o"), output, task, script}) options.push_back(arg);
        return runTool(options);
    }

    // The save at `path` as it would have been written on one day.
    static std::uint64_t saveDigest(const std::string& path) {
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        return digestOf(stampedOn(std::string(bytes.begin(), bytes.end()), 126, 1, 1));
    }

    TempDir dir_;
    WorkingDirectory inside_{dir_.path()};
};

TEST_F(ScriptPaths, AScriptWithAByteOrderMarkOpensJapaneseNamedSaves) {
    const struct {
        const char* what;
        std::string task;
        std::wstring text;
        Encoding encoding;  // as the script is saved, read without -u
    } cases[] = {
        {"a team-script in UTF-8 with BOM", "-m", kJapaneseSave + L"\t3\r\nsky.sqd\t1\r\n", Encoding::Utf8WithBom},
        {"a vek-script in UTF-16 LE", "-b",
         L"\u30D7\u30EC\u30A4\u30E4\u30FC\u4E00\u53F7\t\u6DF7\u6210 \u90E8\u968A\t" + kJapaneseSave + L"\t1\t1\t" +
             kJapaneseSave + L"\t0\t4\r\nSkyler\tWings\tsky.sqd\t0\t3\r\n",
         Encoding::Utf16LittleEndian},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = build({}, c.task, c.text, c.encoding, "out.sqd");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);

        // The same script in UTF-8 with -u, where every path is UTF-8.
        const ToolRun utf8 = build({"-u"}, c.task, c.text, Encoding::Utf8, "utf8.sqd");
        ASSERT_EQ(utf8.status, 0) << utf8.err;
        EXPECT_EQ(saveDigest("out.sqd"), saveDigest("utf8.sqd"));

        // And the script saved as Shift_JIS, where the system's code page
        // writes the name: read as bytes, its paths in that code page.
        if (GetACP() != 932) continue;
        const ToolRun shiftJis = build({}, c.task, c.text, Encoding::ShiftJis, "sjis.sqd");
        ASSERT_EQ(shiftJis.status, 0) << shiftJis.err;
        EXPECT_EQ(saveDigest("out.sqd"), saveDigest("sjis.sqd"));
    }
}

TEST_F(ScriptPaths, AUtf8ScriptWithoutAMarkIsRefusedNamingU) {
    // Notepad saves UTF-8 without a mark. Its Japanese paths are not this
    // system's spelling of the files without -u, on 932 or on 1252: the
    // script is judged UTF-8 text whole and refused, before any save is
    // written, rather than failing file by file.
    const std::wstring folder = L"\u30BB\u30FC\u30D6";  // セーブ
    ASSERT_TRUE(fs::create_directory(fs::path(dir_.path()) / folder));
    const std::wstring save = folder + L"\\\u9A0E\u58EB\u56E3.sqd";  // セーブ\騎士団.sqd
    fs::copy_file(fs::path(ROSTRIX_SAMPLES_DIR) / "knights.sqd", fs::path(dir_.path()) / save);
    for (const std::wstring& text : {kJapaneseSave + L"\t3\r\n", save + L"\t0\r\nsky.sqd\t1\r\n"}) {
        const ToolRun run = build({}, "-m", text, Encoding::Utf8, "out.sqd");
        EXPECT_EQ(fromTextMode(run.err),
                  "the script is UTF-8 text: run rostrix with -u, or save the script as Shift_JIS (ANSI)\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(fs::exists("out.sqd"));
        // With -u the same script builds.
        const ToolRun utf8 = build({"-u"}, "-m", text, Encoding::Utf8, "utf8.sqd");
        EXPECT_EQ(utf8.err, "");
        EXPECT_EQ(utf8.status, 0);
    }
}

TEST_F(ScriptPaths, MessagesShowAPathInTheRunsEncoding) {
    // Kanji that 1252 lacks and a letter that 932 lacks: no ANSI code page
    // shows this name whole.
    const std::wstring missing = L"\u6B20\u756A \u00E9.sqd";  // 欠番 é.sqd
    const std::wstring text = kJapaneseSave + L"\t3\r\n" + missing + L"\t1\r\n";
    const bool japanese = GetACP() == 932;
    struct Shown {
        std::vector<std::string> options;
        std::string present;  // kJapaneseSave as the messages show it
        std::string absent;   // `missing` as they show it
    };
    // Without -u the run writes the ANSI code page, which the console shows,
    // with '?' for a character it lacks (never a look-alike letter); with -u
    // every message is UTF-8.
    const Shown shown[] = {
        {{"-V"},
         japanese ? textInCodePage(932, kJapaneseSave) : "?? ??.sqd",
         japanese ? textInCodePage(932, L"\u6B20\u756A ") + "?.sqd" : "?? \xE9.sqd"},
        {{"-V", "-u"}, utf8Of(kJapaneseSave), utf8Of(missing)},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.options.size() > 1 ? "with -u" : "without -u");
        const ToolRun run = build(s.options, "-m", text, Encoding::Utf8WithBom, "out.sqd");
        EXPECT_EQ(run.status, 1);
        for (const std::string& line : {"File:[" + s.present + "]\n", "fail to open " + s.absent + " : ",
                                        "Fail to load " + s.absent + "\n",
                                        "skipped line 2: " + s.absent + " could not be read\n"}) {
            EXPECT_NE(run.err.find(line), std::string::npos) << line << " not in:\n" << run.err;
        }
    }
}

}  // namespace
}  // namespace rostrix
