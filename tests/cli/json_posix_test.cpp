// --json where POSIX is what shows it: a path that is no UTF-8 (a file name
// is bytes) comes back byte for byte, its text marking each such byte \xHH
// and PATH_bytes holding the bytes, in a listing, a check and a message
// alike; and a help text lost to a full disk is said as JSON too.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixtures/json_reader.h"
#include "fixtures/tool_state.h"
#include "samples/save_builder.h"

namespace rostrix {
namespace {

TEST(JsonPosix, APathThatIsNoUtf8ComesBack) {
    TempDir dir;
    const WorkingDirectory here(dir.path());
    const std::string name = "\xFF\xE3\x81.sqd";  // a stray byte, then a cut character
    SaveBuilder().player("P").unit(0, "U").team(0, "T", "P").slot(0, 0, 0, 4).writeTo(dir.file(name));
    for (const char* task : {"-l", "-k", "-c"}) {
        SCOPED_TRACE(task);
        const ToolRun run = runTool({"--json", "-V", task, name});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::optional<JsonValue> line = readJson(run.out.substr(0, run.out.find('\n')));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->at("path").string, "\\xFF\\xE3\\x81.sqd");
        EXPECT_EQ(fromHex(line->at("path_bytes").string), name);
        // -V's "File:[...]" is the second message.
        const std::string second = run.err.substr(run.err.find('\n') + 1);
        const std::optional<JsonValue> file = readJson(second.substr(0, second.find('\n')));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->at("code").string, "file");
        EXPECT_EQ(fromHex(file->at("path_bytes").string), name);
        EXPECT_EQ(fromHex(file->at("text_bytes").string), "File:[" + name + "]");
    }
}

TEST(JsonPosix, ALostHelpTextIsSaidAsJson) {
    const ToolRun run = runTool({"--json", "--help"}, "", "/dev/full");
    EXPECT_EQ(run.status, 1);
    const std::optional<JsonValue> lost = readJson(run.err.substr(0, run.err.size() - 1));
    ASSERT_TRUE(lost) << run.err;
    EXPECT_EQ(lost->at("code").string, "output-lost");
    EXPECT_EQ(lost->at("errno").string, "ENOSPC");
}

}  // namespace
}  // namespace rostrix
