// An output that is one of the files the run reads, by the names only Windows
// gives a file: another case, and the 8.3 short name. The run is refused and
// the file stays as it was.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/tool_state.h"
#include "fixtures/windows_text.h"
#include "samples/save_builder.h"

namespace rostrix {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// A name long enough to have a short name beside it, where the volume makes
// them.
const std::string kSave = "crew of the long voyage.sqd";
const std::string kScript = "team script for the voyage.txt";

std::set<std::string> entries() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename().string());
    return names;
}

// The 8.3 name of `path` in the working directory; empty where the volume
// gives it none.
std::string shortName(const std::string& path) {
    const std::wstring full = fs::absolute(path).wstring();
    const DWORD length = GetShortPathNameW(full.c_str(), nullptr, 0);
    if (length == 0) return std::string();
    std::wstring shortPath(length, L'\0');
    const DWORD written = GetShortPathNameW(full.c_str(), shortPath.data(), length);
    if (written == 0 || written >= length) return std::string();
    shortPath.resize(written);
    const std::string name = utf8Of(fs::path(shortPath).filename().wstring());
    return name == path ? std::string() : name;
}

std::string upper(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

class InputOutputNames : public ::testing::Test {
protected:
    void SetUp() override {
        SaveBuilder().unit(0, "Oar").team(0, "Crew", "Ash").slot(0, 0, 0, 4).writeTo(kSave);
        const std::string script = kSave + "\t0\r\n";
        writeFileBytes(kScript, Bytes(script.begin(), script.end()));
    }

    // Runs `args` and expects it refused for `output`, with both files as
    // they were and none added.
    static void expectRefused(const std::vector<std::string>& args, const std::string& output) {
        const std::set<std::string> before = entries();
        const Bytes save = readFileBytes(kSave);
        const Bytes script = readFileBytes(kScript);
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.err, "fail to write " + output + " : it is one of the files this run reads\n");
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(entries(), before) << "a file was made or removed";
        EXPECT_TRUE(readFileBytes(kSave) == save) << "the save changed";
        EXPECT_TRUE(readFileBytes(kScript) == script) << "the script changed";
    }

    TempDir dir_;
    WorkingDirectory inside_{dir_.path()};
};

TEST_F(InputOutputNames, AnotherCaseNamesTheSameFile) {
    for (const std::string task : {"-l", "-k", "-c"}) {
        SCOPED_TRACE(task);
        expectRefused({"-o", upper(kSave), task, kSave}, upper(kSave));
    }
    expectRefused({"-o", upper(kScript), "-m", kScript}, upper(kScript));
    expectRefused({"-o", upper(kScript), "-b", kScript}, upper(kScript));
}

TEST_F(InputOutputNames, TheShortNameNamesTheSameFile) {
    const std::string save = shortName(kSave);
    const std::string script = shortName(kScript);
    if (save.empty() || script.empty()) GTEST_SKIP() << "this volume gives no short names";
    for (const std::string task : {"-l", "-k", "-c"}) {
        SCOPED_TRACE(task);
        expectRefused({"-o", save, task, kSave}, save);
        expectRefused({"-o", kSave, task, save}, kSave);
    }
    expectRefused({"-o", script, "-m", kScript}, script);
}

}  // namespace
}  // namespace rostrix
