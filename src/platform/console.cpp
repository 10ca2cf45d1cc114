// Whether the tool's console window closes when it ends, on every system.
#include "platform/platform.h"

namespace rostrix::platform {

bool consoleClosesOnExit(const ConsoleUse& use) {
    return use.processes == 1 && use.inputIsConsole && use.outputIsConsole;
}

}  // namespace rostrix::platform
