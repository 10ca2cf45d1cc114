#include "teams/file_frame.h"

#include "support/messages.h"

namespace rostrix {

void beginSaveFile(const char* path) { progressf("File:[%s]\n", path); }

void endSaveFile() { progress("Completed\n"); }

void failSaveFile(const char* path) { progressf("Fail to dump %s\n", path); }

}  // namespace rostrix
