#include <cstdio>

#include "cli/option_table.h"
#include "cli/run.h"
#include "cli/texts.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // Before anything is opened: a closed standard stream must not lend its
    // descriptor to a save file.
    rostrix::platform::reserveStandardDescriptors();
    // Before the options are read: with -u the arguments may be taken again,
    // and with --json every message is UTF-8 text.
    if (rostrix::asksFor(argc, argv, rostrix::Option::Utf8)) {
        rostrix::platform::useUtf8Text(&argc, &argv);
    } else if (rostrix::asksFor(argc, argv, rostrix::Option::Json)) {
        rostrix::platform::useUtf8Messages();
    }
    const int status = rostrix::runRostrix(argc, argv, {stdin, stdout, stderr});
    // Double-clicked, the tool has a console window of its own, which would
    // close before the usage could be read: say what the tool is and wait.
    if (argc <= 1 && rostrix::platform::consoleClosesOnExit(rostrix::platform::currentConsoleUse())) {
        rostrix::printConsoleNote(stdout);
        std::fflush(stdout);
        for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        }
    }
    return rostrix::platform::processExitStatus(status);
}
