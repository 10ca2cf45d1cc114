// --json end to end through the executable: every line is one JSON object,
// its values equal those of the text the same run writes without --json, the
// bytes of every name and path come back from its strings, and every message
// has its code, its numbers and the plain run's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/json_reader.h"
#include "fixtures/split.h"
#include "fixtures/tool_state.h"
#include "samples/save_builder.h"
#include "sqd/layout.h"
#include "text/shift_jis_text.h"

namespace rostrix {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kSamples = ROSTRIX_SAMPLES_DIR;

// The lines of a stream, each without its newline; the last must end in one.
std::vector<std::string> lines(const std::string& text) {
    if (text.empty()) return {};
    EXPECT_EQ(text.back(), '\n') << "output does not end in a newline";
    std::vector<std::string> all = split(text, '\n');
    all.pop_back();
    return all;
}

// Every line as a JSON object; a line that is none fails the test.
std::vector<JsonValue> objects(const std::string& text) {
    std::vector<JsonValue> out;
    for (const std::string& line : lines(text)) {
        const std::optional<JsonValue> value = readJson(line);
        EXPECT_TRUE(value && value->type == JsonValue::Type::Object) << "not a JSON object: " << line;
        if (value) out.push_back(*value);
    }
    return out;
}

// The bytes a string of an object stands for: KEY_bytes when present, else
// the text, converted to Shift_JIS for a name.
std::string bytesOf(const JsonValue& object, const std::string& key, bool name) {
    if (const JsonValue* hex = object.find(key + "_bytes")) return fromHex(hex->string);
    const std::string& text = object.at(key).string;
    if (!name) return text;
    std::string converted;
    EXPECT_FALSE(utf8ToShiftJis(text, converted)) << key << " \"" << text << "\" is no Shift_JIS and has no " << key
                                                 << "_bytes";
    return converted;
}

// The messages of a run, one object each: the type and code of every one,
// and their texts make the plain run's messages.
std::vector<JsonValue> messagesOf(const std::string& json, const std::string& plain) {
    std::vector<JsonValue> messages = objects(json);
    std::string texts;
    for (const JsonValue& message : messages) {
        EXPECT_EQ(message.at("type").string, "message");
        EXPECT_FALSE(message.at("code").string.empty());
        texts += message.at("text").string + "\n";
    }
    EXPECT_EQ(texts, plain) << "the texts of the messages are not the plain run's messages";
    return messages;
}

std::vector<std::string> codesOf(const std::vector<JsonValue>& messages) {
    std::vector<std::string> codes;
    for (const JsonValue& message : messages) codes.push_back(message.at("code").string);
    return codes;
}

class JsonOutput : public ::testing::Test {
protected:
    void SetUp() override { here_.emplace(dir_.path()); }
    void TearDown() override { here_.reset(); }
    std::string write(const std::string& name, const Bytes& bytes) {
        writeFileBytes(dir_.file(name), bytes);
        return name;
    }
    // A run with --json and the same run as text, with -u, which writes
    // names as --json does (the scripts here are ASCII, read alike either
    // way); the JSON run's status is the text run's.
    ToolRun both(std::vector<std::string> args, ToolRun* plain = nullptr, const std::string& input = "") {
        args.insert(args.begin(), "-u");
        const ToolRun text = runTool(args, input);
        args[0] = "--json";
        const ToolRun json = runTool(args, input);
        EXPECT_EQ(json.status, text.status);
        if (plain != nullptr) *plain = text;
        return json;
    }

    // Each object of a --json run of `task` over `paths` beside the columns
    // of the line the text run writes for it (`width` of them); the runs
    // exit with `status`.
    std::vector<std::pair<JsonValue, std::vector<std::string>>> paired(const char* task,
                                                                       const std::vector<std::string>& paths,
                                                                       std::size_t width, int status) {
        std::vector<std::string> args = {task};
        args.insert(args.end(), paths.begin(), paths.end());
        ToolRun text;
        const ToolRun json = both(args, &text);
        EXPECT_EQ(json.status, status) << json.err;
        const std::vector<std::string> textLines = lines(text.out);
        const std::vector<JsonValue> all = objects(json.out);
        EXPECT_EQ(all.size(), textLines.size());
        EXPECT_FALSE(all.empty());
        std::vector<std::pair<JsonValue, std::vector<std::string>>> pairs;
        for (std::size_t i = 0; i < all.size() && i < textLines.size(); ++i) {
            pairs.emplace_back(all[i], split(textLines[i], '\t'));
            EXPECT_EQ(pairs.back().second.size(), width) << textLines[i];
            if (pairs.back().second.size() != width) pairs.pop_back();
        }
        return pairs;
    }

    TempDir dir_;
    std::optional<WorkingDirectory> here_;
};

const std::vector<std::string> kSamplePaths = {kSamples + "/knights.sqd", kSamples + "/ronin.sqd",
                                               kSamples + "/sky.sqd"};

TEST_F(JsonOutput, TeamsHoldTheValuesOfTheirListingLines) {
    for (const auto& [team, columns] : paired("-l", kSamplePaths, 13, 0)) {
        EXPECT_EQ(team.at("type").string, "team");
        EXPECT_EQ(team.at("path").string, columns[0]);
        EXPECT_EQ(std::to_string(team.at("team").integer()), columns[1]);
        const JsonValue& slots = team.at("slots");
        ASSERT_EQ(slots.items.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const JsonValue& slot = slots.items[static_cast<std::size_t>(k)];
            const std::size_t at = 2 + 2 * static_cast<std::size_t>(k);
            if (slot.isNull()) {
                EXPECT_EQ(columns[at], "-1");
                EXPECT_EQ(columns[at + 1], "-1");
                EXPECT_EQ(columns[10 + static_cast<std::size_t>(k)], "");
                continue;
            }
            EXPECT_EQ(std::to_string(slot.at("unit").integer()), columns[at]);
            EXPECT_EQ(std::to_string(slot.at("cell").integer()), columns[at + 1]);
            EXPECT_EQ(slot.at("name").string, columns[10 + static_cast<std::size_t>(k)]);
        }
        EXPECT_EQ(team.at("player").string, columns[8]);
        EXPECT_EQ(team.at("name").string, columns[9]);
    }
}

TEST_F(JsonOutput, UnitsHoldTheValuesOfTheirListingLines) {
    for (const auto& [unit, columns] : paired("-k", kSamplePaths, 4, 0)) {
        EXPECT_EQ(unit.at("type").string, "unit");
        EXPECT_EQ(unit.at("path").string, columns[0]);
        EXPECT_EQ(std::to_string(unit.at("unit").integer()), columns[1]);
        EXPECT_EQ(std::to_string(unit.at("cell").integer()), columns[2]);
        EXPECT_EQ(unit.at("name").string, columns[3]);
        EXPECT_GE(unit.at("team").integer(), 0);
        EXPECT_GE(unit.at("slot").integer(), 0);
    }
}

// A damaged file of each kind: the verdict and reasons of the text line, and
// each reason's numbers typed.
struct Damage {
    const char* name;
    Bytes (*make)();
    const char* code;
    std::vector<std::pair<const char*, std::int64_t>> numbers;
};

SaveBuilder soundSave() { return std::move(SaveBuilder().player("Skyler").unit(0, "Hawk").team(1, "Wings", "Skyler").slot(1, 0, 0, 4)); }
Bytes sound() { return soundSave().bytes(); }

const Damage kDamages[] = {
    {"cut short", [] { Bytes b = sound(); b.resize(1000); return b; }, "size", {{"size", 1000}, {"want", 253082}}},
    {"a byte long", [] { Bytes b = sound(); b.push_back(0); return b; }, "size", {{"size", 253083}, {"want", 253082}}},
    {"header", [] { return soundSave().byte(0, 'X').bytes(); }, "header", {}},
    {"slot unit", [] { return SaveBuilder().team(1, "Wings", "Skyler").slot(1, 0, 200, 4).bytes(); }, "slot-unit",
     {{"team", 1}, {"slot", 0}, {"unit", 200}}},
    {"slot cell", [] { return SaveBuilder().unit(0, "Hawk").team(2, "Wings", "S").slot(2, 2, 0, 9).bytes(); },
     "slot-cell", {{"team", 2}, {"slot", 2}, {"cell", 9}}},
    {"checksum", [] { Bytes b = sound(); b[kChecksumOffset] ^= 1; return b; }, "checksum", {}},
};

TEST_F(JsonOutput, ChecksGiveVerdictsAndReasonsTyped) {
    std::vector<std::string> paths = {kSamplePaths[0]};
    for (const Damage& damage : kDamages) paths.push_back(write(std::string(damage.name) + ".sqd", damage.make()));
    paths.push_back("missing.sqd");
    const auto pairs = paired("-c", paths, 4, 1);
    ASSERT_EQ(pairs.size(), paths.size());
    std::vector<JsonValue> checks;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [check, columns] = pairs[i];
        checks.push_back(check);
        EXPECT_EQ(check.at("type").string, "check");
        EXPECT_EQ(check.at("path").string, columns[0]);
        EXPECT_EQ(check.at("verdict").string, columns[1]);
        std::vector<std::string> reasonTexts;
        for (const JsonValue& reason : check.at("reasons").items) reasonTexts.push_back(reason.at("text").string);
        std::string joined;
        for (const std::string& reason : reasonTexts) joined += (joined.empty() ? "" : "; ") + reason;
        EXPECT_EQ(joined, columns[3]) << columns[0];
        if (i == 0) continue;  // the sample
        if (i == pairs.size() - 1) {
            EXPECT_EQ(check.at("verdict").string, "unreadable");
            EXPECT_TRUE(check.at("player").isNull());
            ASSERT_EQ(check.at("reasons").items.size(), 1u);
            EXPECT_EQ(check.at("reasons").items[0].at("code").string, "unreadable");
            EXPECT_EQ(check.at("reasons").items[0].at("errno").string, "ENOENT");
            continue;
        }
        const Damage& damage = kDamages[i - 1];
        SCOPED_TRACE(damage.name);
        EXPECT_EQ(check.at("verdict").string, "damaged");
        ASSERT_EQ(check.at("reasons").items.size(), 1u);
        const JsonValue& reason = check.at("reasons").items[0];
        EXPECT_EQ(reason.at("code").string, damage.code);
        for (const auto& [key, value] : damage.numbers) EXPECT_EQ(reason.at(key).integer(), value) << key;
    }
    // The reasons' numbers that the text shows in hexadecimal, and the header
    // as found.
    const JsonValue& header = checks[3].at("reasons").items[0];
    EXPECT_EQ(header.at("found").string, "X.0.12");
    const JsonValue& checksum = checks[6].at("reasons").items[0];
    EXPECT_EQ(checksum.at("stored").integer() ^ 1, checksum.at("sum").integer());
    // The player of a file too short to hold the name is none.
    EXPECT_TRUE(checks[1].at("player").isNull());
    EXPECT_EQ(checks[2].at("player").string, "Skyler");
}

// Names holding what a line of text cannot carry come back byte for byte:
// a tab, a newline, a backslash, a quote, bytes that are no Shift_JIS, and
// a character Shift_JIS writes with other bytes (0xED40, one of the NEC's
// selection of IBM's kanji, is written 0xFA5C).
TEST_F(JsonOutput, NamesComeBackByteForByte) {
    const std::string player = "a\tb\nc\\d\"e\xFD";
    const std::string team = "\x83\x41\\x83\n";
    const std::string unit = "\xED\x40\x83\xFF";
    const std::string path = write("odd.sqd", SaveBuilder()
                                                  .player(player)
                                                  .unit(3, unit)
                                                  .team(2, team, player)
                                                  .slot(2, 1, 3, 5)
                                                  .bytes());
    const std::vector<JsonValue> teams = objects(both({"-l", path}).out);
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(bytesOf(teams[0], "player", true), player);
    EXPECT_EQ(bytesOf(teams[0], "name", true), team);
    EXPECT_TRUE(teams[0].at("slots").items[0].isNull());
    EXPECT_EQ(bytesOf(teams[0].at("slots").items[1], "name", true), unit);
    EXPECT_TRUE(teams[0].find("path_bytes") == nullptr);
    // The text is -u's, and a name that converts back whole has no bytes.
    // The text is -u's; a name whose text converts back whole has no bytes
    // beside it, even one holding the text \x83.
    EXPECT_EQ(teams[0].at("name").string, "ア\\x83\n");
    EXPECT_TRUE(teams[0].find("name_bytes") == nullptr);
    EXPECT_EQ(teams[0].at("player").string, "a\tb\nc\\d\"e\\xFD");

    const std::vector<JsonValue> units = objects(both({"-k", path}).out);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(bytesOf(units[0], "name", true), unit);
    EXPECT_EQ(units[0].at("team").integer(), 2);
    EXPECT_EQ(units[0].at("slot").integer(), 1);

    const std::vector<JsonValue> checks = objects(both({"-c", path}).out);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(bytesOf(checks[0], "player", true), player);
}

// The messages of builds, in codes: skipped lines with their line numbers and
// reasons, no team, and each limit with the counts where it was met.
TEST_F(JsonOutput, BuildsSayWhyInCodes) {
    SaveBuilder many;
    for (int i = 0; i < kVekCount; ++i) many.unit(i, "U" + std::to_string(i));
    many.team(0, "T", "P").slot(0, 0, 0, 0);
    const std::string a = write("a.sqd", many.bytes());
    const std::string b = write("b.sqd", many.bytes());

    struct Build {
        const char* what;
        std::vector<std::string> args;
        std::string script;
        int status;
        std::vector<std::string> codes;
    };
    std::string seventeen;
    for (int n = 0; n < 17; ++n) seventeen += a + "\t0\n";
    std::string units33;
    for (int n = 0; n < 11; ++n) {
        units33 += "-\t-\t" + a + "\t" + std::to_string(3 * n % 32) + "\t0\t" + a + "\t" + std::to_string((3 * n + 1) % 32) +
                   "\t1\t" + (n < 10 ? a : b) + "\t" + std::to_string((3 * n + 2) % 32) + "\t2\n";
    }
    const Build builds[] = {
        {"skipped lines", {"-V", "-o", "out.sqd", "-b"},
         "-\tFine\t" + a + "\t1\t4\n-\tBad\t" + a + "\t40\t4\n# note\n-\tOff\t" + a +
             "\t2\t9\tmissing.sqd\t0\t0\t" + a + "\t3\t5\n",
         1,
         {"start", "file", "team-read", "team-added", "skipped-line", "skipped-line", "open-failed", "source-failed",
          "skipped-line", "team-added", "saving", "checksum", "completed"}},
        {"no team", {"-o", "out.sqd", "-m"}, "missing.sqd\t0\n" + a + "\t16\n", 1,
         {"open-failed", "skipped-line", "skipped-line", "no-team-data"}},
        {"seventeen teams", {"-o", "out.sqd", "-m"}, seventeen, 1, {"too-many-teams-or-units", "no-team-data"}},
        {"thirty-three units", {"-o", "out.sqd", "-b"}, units33, 1, {"too-many-units", "no-team-data"}},
    };
    for (const Build& build : builds) {
        SCOPED_TRACE(build.what);
        std::vector<std::string> args = build.args;
        args.push_back("-");
        ToolRun plain;
        const ToolRun json = both(args, &plain, build.script);
        EXPECT_EQ(json.status, build.status) << json.err;
        const std::vector<JsonValue> messages = messagesOf(json.err, plain.err);
        EXPECT_EQ(codesOf(messages), build.codes);
        if (std::string(build.what) == "skipped lines") {
            EXPECT_EQ(messages[4].at("line").integer(), 2);
            EXPECT_EQ(messages[4].at("reason").at("code").string, "no-such-unit");
            EXPECT_EQ(messages[4].at("reason").at("unit").integer(), 40);
            EXPECT_EQ(messages[5].at("line").integer(), 4);
            EXPECT_EQ(messages[5].at("reason").at("code").string, "no-such-cell");
            EXPECT_EQ(messages[5].at("reason").at("cell").integer(), 9);
            EXPECT_EQ(messages[8].at("reason").at("code").string, "source-unreadable");
            EXPECT_EQ(messages[8].at("reason").at("path").string, "missing.sqd");
            EXPECT_EQ(messages[9].at("line").integer(), 4);
            EXPECT_EQ(messages[9].at("team").integer(), 1);
            EXPECT_EQ(messages[0].at("task").string, "build");
        } else if (std::string(build.what) == "no team") {
            EXPECT_EQ(messages[2].at("line").integer(), 2);
            EXPECT_EQ(messages[2].at("reason").at("code").string, "no-such-team");
            EXPECT_EQ(messages[2].at("reason").at("team").integer(), 16);
        } else {
            const bool teams = std::string(build.what) == "seventeen teams";
            EXPECT_EQ(messages[0].at("line").integer(), teams ? 17 : 11);
            EXPECT_EQ(messages[0].at("teams").integer(), teams ? 16 : 10);
            EXPECT_EQ(messages[0].at("units").integer(), teams ? 1 : 32);
            EXPECT_EQ(messages[0].at("team_limit").integer(), kTeamCount);
            EXPECT_EQ(messages[0].at("unit_limit").integer(), kVekCount);
        }
    }
}

// Every other message of a run: an illegal argument, a failed open, -e.
TEST_F(JsonOutput, MessagesGoWhereTheyGoAndKeepTheirText) {
    ToolRun plain;
    ToolRun json = both({"-x", "-V", "-l", "missing.sqd"}, &plain);
    EXPECT_EQ(codesOf(messagesOf(json.err, plain.err)),
              (std::vector<std::string>{"illegal-argument", "start", "open-failed", "file-failed"}));
    json = both({"-e", "-V", "-c", kSamplePaths[2]}, &plain);
    const std::vector<std::string> out = lines(json.out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(readJson(out[2])->at("type").string, "check");
    EXPECT_EQ(json.err, "");
    // --json counts wherever it stands among the options.
    const std::vector<JsonValue> early = objects(runTool({"-x", "--json", "-l", kSamplePaths[2]}).err);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].at("code").string, "illegal-argument");
    EXPECT_EQ(early[0].at("argument").string, "-x");
    json = both({"-o", "x.sqd", "-m", "missing.txt"}, &plain);
    const std::vector<JsonValue> failed = messagesOf(json.err, plain.err);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].at("code").string, "script-open-failed");
    EXPECT_EQ(failed[0].at("errno").string, "ENOENT");
}

}  // namespace
}  // namespace rostrix
