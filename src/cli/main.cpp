#include "cli/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // Before anything is opened: a closed standard stream must not lend its
    // descriptor to a save file.
    rostrix::platform::reserveStandardDescriptors();
    return rostrix::runRostrix(argc, argv, {stdin, stdout, stderr});
}
