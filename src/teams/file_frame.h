// The progress messages around each save file that a listing (-l, -k) or a
// check (-c) goes through, shown under -V.
#pragma once

namespace rostrix {

// "File:[path]": the file was read and its lines follow.
void beginSaveFile(const char* path);
// "Completed": the file's lines are written.
void endSaveFile();
// "Fail to dump path": the file gave no lines of its own.
void failSaveFile(const char* path);

}  // namespace rostrix
