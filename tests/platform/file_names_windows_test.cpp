// Paths on Windows with and without -u: as UTF-8 they reach a file whose name
// no ANSI code page writes whole, through every step that takes a path
// (opening, telling files apart, the temporary file that replaces an output);
// without -u they stay in the ANSI code page. The suite runs these under a
// Japanese (932) and an English (1252) code page.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/tool_state.h"
#include "fixtures/windows_text.h"
#include "platform/platform.h"

namespace rostrix {
namespace {

// The text in the ANSI code page; empty where the code page lacks one of its
// characters.
std::string ansiOf(const std::wstring& text) {
    bool lacking = false;
    const std::string narrow = textInCodePage(CP_ACP, text, &lacking);
    return lacking ? std::string() : narrow;
}

// Kanji and a Latin letter: code page 932 lacks the letter, 1252 the kanji.
const std::wstring kAnyName = L"\u6DF7\u6210 \u90E8\u968A \u00E9.sqd";

class FileNames : public ::testing::Test {
protected:
    ~FileNames() override { platform::setUtf8Paths(false); }

    std::wstring wide(const std::wstring& name) const { return (std::filesystem::path(dir_.path()) / name).wstring(); }
    std::string narrow(const std::string& name) const { return dir_.path() + "\\" + name; }
    std::string utf8(const std::wstring& name) const { return narrow(utf8Of(name)); }

    void make(const std::wstring& name, const std::string& bytes) const {
        std::FILE* file = _wfopen(wide(name).c_str(), L"wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::string contents(const std::wstring& name) const {
        std::FILE* file = _wfopen(wide(name).c_str(), L"rb");
        if (file == nullptr) return "(missing)";
        std::string bytes;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes.push_back(static_cast<char>(c));
        std::fclose(file);
        return bytes;
    }
    std::size_t entries() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) ++count;
        return count;
    }
    // Whether openFile opens `path` for reading.
    static bool opens(const std::string& path) {
        std::FILE* file = platform::openFile(path.c_str(), "rb");
        if (file == nullptr) return false;
        std::fclose(file);
        return true;
    }

    TempDir dir_;
};

TEST(AnsiCodePage, IsTheOneTheRunAsksFor) {
    // The English run of these tests says which code page it must be under,
    // so that it cannot pass under the Japanese one by mistake.
    const char* expected = std::getenv("ROSTRIX_ANSI_CODE_PAGE");
    if (expected == nullptr) GTEST_SKIP() << "no code page asked for";
    EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

TEST_F(FileNames, Utf8PathsOpenAnyName) {
    platform::setUtf8Paths(true);
    make(kAnyName, "save bytes");
    std::FILE* file = platform::openFile(utf8(kAnyName).c_str(), "rb");
    ASSERT_NE(file, nullptr) << std::strerror(errno);
    char got[16] = {};
    EXPECT_EQ(std::fread(got, 1, sizeof got, file), 10u);
    EXPECT_EQ(std::string(got, 10), "save bytes");

    // The steps that decide how an output is written see the same file.
    EXPECT_TRUE(platform::sameFile(utf8(kAnyName).c_str(), file));
    std::fclose(file);
    EXPECT_EQ(platform::fileKind(utf8(kAnyName).c_str()), platform::FileKind::Regular);
    const std::wstring other = L"\u30D7\u30EC\u30A4\u30E4\u30FC \u00E9.txt";
    EXPECT_EQ(platform::fileKind(utf8(other).c_str()), platform::FileKind::Missing);
    EXPECT_TRUE(platform::canWriteExisting(utf8(kAnyName).c_str()));
    EXPECT_FALSE(platform::canWriteExisting(utf8(other).c_str()));
    EXPECT_EQ(entries(), 1u) << "the check makes nothing";

    // A new file is made under its own name, not the ANSI code page's
    // reading of the bytes.
    file = platform::openFile(utf8(other).c_str(), "wb");
    ASSERT_NE(file, nullptr) << std::strerror(errno);
    std::fputs("listing", file);
    std::fclose(file);
    EXPECT_EQ(contents(other), "listing");
    EXPECT_EQ(entries(), 2u);
}

TEST_F(FileNames, Utf8PathsReplaceAnOutputWhole) {
    platform::setUtf8Paths(true);
    make(kAnyName, "old save");
    {
        platform::TemporaryFile temporary;
        ASSERT_TRUE(temporary.create(utf8(kAnyName), true)) << std::strerror(errno);
        std::fputs("new save", temporary.stream());
        platform::ReplaceFailure failure = platform::ReplaceFailure::None;
        EXPECT_EQ(temporary.commit(&failure), 0);
    }
    EXPECT_EQ(contents(kAnyName), "new save");
    EXPECT_EQ(entries(), 1u) << "no temporary file is left beside it";
}

TEST_F(FileNames, Utf8PathsRefuseBytesThatAreNotUtf8) {
    platform::setUtf8Paths(true);
    const std::string latin1 = narrow("caf\xE9.sqd");
    errno = 0;
    EXPECT_EQ(platform::openFile(latin1.c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(platform::fileKind(latin1.c_str()), platform::FileKind::Other);
    errno = 0;
    EXPECT_FALSE(platform::canWriteExisting(latin1.c_str()));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(entries(), 0u);
}

TEST_F(FileNames, WithoutUtf8PathsStayInTheAnsiCodePage) {
    // A name this code page writes, with bytes there that are not its UTF-8.
    std::wstring name;
    for (const std::wstring& candidate : {std::wstring(L"\u6DF7\u6210 \u90E8\u968A.sqd"), std::wstring(L"caf\u00E9.sqd")}) {
        if (!ansiOf(candidate).empty() && ansiOf(candidate) != utf8Of(candidate)) name = candidate;
    }
    if (name.empty()) GTEST_SKIP() << "code page " << GetACP() << " writes none of the names";
    make(name, "x");
    EXPECT_TRUE(opens(narrow(ansiOf(name))));
    EXPECT_FALSE(opens(utf8(name)));
    EXPECT_EQ(platform::fileKind(narrow(ansiOf(name)).c_str()), platform::FileKind::Regular);
    // A name the code page lacks cannot be given at all.
    make(kAnyName, "x");
    EXPECT_FALSE(opens(utf8(kAnyName)));

    platform::setUtf8Paths(true);
    EXPECT_TRUE(opens(utf8(name)));
    EXPECT_FALSE(opens(narrow(ansiOf(name))));
    EXPECT_TRUE(opens(utf8(kAnyName)));
}

}  // namespace
}  // namespace rostrix
