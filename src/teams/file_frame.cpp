/*
 * Prints the progress notes before and after each save file's listing or check, and when a file
 * fails. Each note is printed only when verbose is set, and the path is converted once to its
 * shown form for both the note and the text.
 */
#include "teams/file_frame.h"

#include <string>

#include "platform/platform.h"
#include "support/messages.h"

namespace rostrix {

void beginSaveFile(const char* path) {
    if (!verbose) return;
    const std::string shown = platform::shownPath(path);
    sayProgress(Note("file").string("path", shown), "File:[%s]\n", shown.c_str());
}

void endSaveFile() {
    if (verbose) sayProgress(Note("completed"), "Completed\n");
}

void failSaveFile(const char* path) {
    if (!verbose) return;
    const std::string shown = platform::shownPath(path);
    sayProgress(Note("file-failed").string("path", shown), "Fail to dump %s\n", shown.c_str());
}

}  // namespace rostrix
