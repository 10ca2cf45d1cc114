// rostrix.exe with -u opens a save whose name no ANSI code page writes whole,
// given on the wide command line as Explorer, cmd and PowerShell give it, and
// lists it under its UTF-8 name; without -u the name reaches the tool as the
// ANSI code page writes it ('?' for what it lacks) and does not open.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/tool_state.h"
#include "fixtures/windows_text.h"
#include "samples/save_builder.h"

namespace rostrix {
namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs rostrix.exe in `dir` with a wide command line (the arguments as
// given, each in quotes), its output and error written to files there; its
// exit status.
int runWide(const std::filesystem::path& dir, const std::wstring& arguments, std::string* out, std::string* err) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::filesystem::path outPath = dir / "out.txt";
    const std::filesystem::path errPath = dir / "err.txt";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.hStdError = CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::wstring tool = std::filesystem::path(toolPath()).wstring();
    std::wstring commandLine = L"\"" + tool + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(tool.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                       dir.c_str(), &startup, &process);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    *out = readAll(outPath);
    *err = readAll(errPath);
    return static_cast<int>(code & 0xFFu);
}

// Writes a save of one team (player Owner) under any name; false when it
// cannot.
bool writeSave(const std::filesystem::path& path) {
    SaveBuilder save;
    save.player("Owner").unit(0, "U0", 1);
    save.team(0, "Alpha", "P1", 1).slot(0, 0, 0, 1);
    const std::vector<std::uint8_t> bytes = save.bytes();
    std::FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Needs the -u option of the command line: enable it once that is there.
TEST(Utf8Names, ASaveNamedInAnyLanguageOpensWithU) {
    TempDir dir;
    const std::wstring name = L"\u6DF7\u6210 \u90E8\u968A \u00E9.sqd";
    ASSERT_TRUE(writeSave(std::filesystem::path(dir.path()) / name));

    std::string out;
    std::string err;
    EXPECT_EQ(runWide(dir.path(), L"-u -l \"" + name + L"\"", &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_NE(out.find(utf8Of(name)), std::string::npos) << out;

    // Without -u the path stays in the ANSI code page, which lacks a
    // character of this name.
    EXPECT_NE(runWide(dir.path(), L"-l \"" + name + L"\"", &out, &err), 0);
    EXPECT_NE(err.find("fail to open "), std::string::npos) << err;
    EXPECT_EQ(out.find(utf8Of(name)), std::string::npos) << out;
}

// A check line shows a Windows path as typed: its backslashes separate
// folders and are no escapes, and ソ and 表, whose second byte in Shift_JIS
// is 0x5C, stay whole.
TEST(Utf8Names, ACheckLineShowsAPathAsTyped) {
    TempDir dir;
    const std::wstring folder = L"\u30BB\u30FC\u30D6";                  // セーブ
    const std::wstring path = folder + L"\\\u30BD\u30FC\u30C9\u8868.sqd";  // セーブ\ソード表.sqd
    ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::path(dir.path()) / folder));
    ASSERT_TRUE(writeSave(std::filesystem::path(dir.path()) / path));

    std::string out;
    std::string err;
    EXPECT_EQ(runWide(dir.path(), L"-u -c \"" + path + L"\"", &out, &err), 0) << err;
    EXPECT_EQ(out, utf8Of(path) + "\tok\tOwner\t\r\n");
    EXPECT_EQ(err, "");
    // Without -u, where the ANSI code page writes the name (932): in it.
    bool lacking = false;
    const std::string ansi = textInCodePage(CP_ACP, path, &lacking);
    if (lacking) return;
    EXPECT_EQ(runWide(dir.path(), L"-c \"" + path + L"\"", &out, &err), 0) << err;
    EXPECT_EQ(out, ansi + "\tok\tOwner\t\r\n");
    EXPECT_EQ(err, "");
}

// --json without -u: the arguments stay in the ANSI code page, and every
// path comes out as UTF-8, in the objects and in the messages' text alike.
TEST(Utf8Names, JsonWritesAnAnsiPathAsUtf8) {
    TempDir dir;
    std::wstring name = L"\u9A0E\u58EB\u56E3.sqd";  // 騎士団.sqd, where the code page has it
    bool lacking = false;
    textInCodePage(CP_ACP, name, &lacking);
    if (lacking) name = L"caf\u00E9.sqd";
    ASSERT_TRUE(writeSave(std::filesystem::path(dir.path()) / name));
    std::string out;
    std::string err;
    ASSERT_EQ(runWide(dir.path(), L"--json -V -l \"" + name + L"\"", &out, &err), 0) << err;
    const std::string utf8 = utf8Of(name);
    EXPECT_EQ(out.rfind("{\"type\":\"team\",\"path\":\"" + utf8 + "\",\"team\":0,", 0), 0u) << out;
    EXPECT_NE(err.find("\"code\":\"file\",\"path\":\"" + utf8 + "\",\"text\":\"File:[" + utf8 + "]\"}"),
              std::string::npos)
        << err;
}

}  // namespace
}  // namespace rostrix
