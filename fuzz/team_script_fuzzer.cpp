// Team-script text: team-script assembly (-m) over the fixed source saves of
// the scratch directory, with -V on so that every message is formatted. The
// new save file is either written whole or not at all.
#include <cstddef>
#include <cstdint>

#include "fixtures/tool_state.h"
#include "fuzz_support.h"
#include "sqd/layout.h"
#include "support/messages.h"
#include "teams/team_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace rostrix;
    WorkingDirectory here(fuzz::scratchPath());
    static CapturedStream script(fuzz::anonymousFile());
    static CapturedStream output(fuzz::anonymousFile());
    script.load(data, size);
    output.reset();
    int status = kSaveFailed;
    {
        ToolState state(fuzz::nullStream());
        verbose = 1;
        status = ManageTeamData(script.stream(), output.stream());
        if (status == kSaveFailed) fuzz::fail("a write to a file failed");
    }
    const std::size_t written = output.size();
    if (written != 0 && written != kSaveFileSize) fuzz::fail("a partial save file");
    // The status tells whether a save was written.
    if ((written == kSaveFileSize) != (status == kSaveWritten || status == kSaveWrittenWithout)) {
        fuzz::fail("the status does not say what was written");
    }
    return 0;
}
