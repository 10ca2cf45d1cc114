// Save-file bytes through the check (-c), read from a named file and from a
// stream: one line of four columns whatever the bytes, the same line both
// ways, "ok" exactly when the status is 0, and "ok" only for a file of the
// right size, header and checksum whose teams in use stand on the grid with
// units the file has.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fixtures/tool_state.h"
#include "fuzz_support.h"
#include "sqd/layout.h"
#include "support/le_bytes.h"
#include "teams/check.h"

namespace {

using namespace rostrix;

const char kInput[] = "input.sqd";

// Whether the bytes are a sound save file, judged the plain way.
bool soundSave(const std::uint8_t* data, std::size_t size) {
    if (size != kSaveFileSize || std::memcmp(data, kHeaderText, kHeaderSize) != 0) return false;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kChecksumOffset; ++i) sum += data[i];
    if (sum != readLe32(data + kChecksumOffset)) return false;
    for (int j = 0; j < kTeamCount; ++j) {
        const std::uint8_t* record = data + kTeamTableOffset + kTeamRecordSize * static_cast<std::size_t>(j);
        if (readLe16(record + kTeamStatusOffset) == 0) continue;
        for (int k = 0; k < kSlotCount; ++k) {
            const std::uint8_t unit = record[kSlotIndexOffset + kSlotStride * static_cast<std::size_t>(k)];
            const std::uint8_t cell = record[kSlotPositionOffset + kSlotStride * static_cast<std::size_t>(k)];
            if (unit == kEmptySlotByte) continue;
            if (unit >= kVekCount || cell >= kCellCount) return false;
        }
    }
    return true;
}

void checkLine(const std::string& line, int status, bool sound) {
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) fuzz::fail("not one line");
    std::size_t tabs = 0;
    for (const char c : line) tabs += c == '\t';
    if (tabs != 3) fuzz::fail("not four columns");
    const std::string prefix = std::string(kInput) + "\t";
    if (line.compare(0, prefix.size(), prefix) != 0) fuzz::fail("the path is not the first column");
    const std::string rest = line.substr(prefix.size());
    const std::string verdict = rest.substr(0, rest.find('\t'));
    if (verdict != "ok" && verdict != "damaged") fuzz::fail("a readable file judged neither ok nor damaged");
    if ((verdict == "ok") != (status == 0)) fuzz::fail("the status does not match the verdict");
    if ((verdict == "ok") != sound) fuzz::fail("the verdict differs from the plain judgement");
    const std::string reasons = rest.substr(rest.rfind('\t') + 1, rest.size() - rest.rfind('\t') - 2);
    if (reasons.empty() != (verdict == "ok")) fuzz::fail("reasons do not match the verdict");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WorkingDirectory here(fuzz::scratchPath());
    fuzz::writeScratchFile(kInput, data, size);
    static CapturedStream out(fuzz::anonymousFile());
    ToolState state(fuzz::nullStream());
    const bool sound = soundSave(data, size);

    out.reset();
    const int status = CheckSQDfile(kInput, out.stream());
    const std::string line = out.text();
    checkLine(line, status, sound);

    std::FILE* in = std::fopen(kInput, "rb");
    if (in == nullptr) fuzz::fail("the input cannot be opened");
    out.reset();
    const int streamStatus = CheckSQDstream(in, kInput, out.stream());
    std::fclose(in);
    if (streamStatus != status || out.text() != line) fuzz::fail("a stream is judged differently from its file");
    return 0;
}
