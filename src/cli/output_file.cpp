#include "cli/output_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace rostrix {

namespace {

// Opens the output without emptying it, which creates a missing file and
// fails wherever opening it for writing would fail, with the same error.
bool checkWritable(const char* path, bool binary) {
    std::FILE* probe = std::fopen(path, binary ? "ab" : "a");
    if (probe == nullptr) return false;
    std::fclose(probe);
    return true;
}

}  // namespace

bool openOutputFile(const char* path, bool binary, OutputFile& output) {
    output = OutputFile{};
    const platform::FileKind kind = platform::fileKind(path);
    if (kind != platform::FileKind::Other) {
        if (!checkWritable(path, binary)) return false;
        const std::string target = platform::resolveLinks(path);
        std::string temporary;
        std::FILE* stream = platform::createFileBeside(target, binary, &temporary);
        if (stream != nullptr) {
            output.stream = stream;
            output.replaced = target;
            output.temporary = temporary;
            platform::removeIfEndedEarly(temporary);
            return true;
        }
    }
    // Not a regular file, or its directory takes no new file: write to it
    // directly.
    output.stream = std::fopen(path, binary ? "wb" : "w");
    return output.stream != nullptr;
}

int closeOutputFile(OutputFile& output, bool complete) {
    std::FILE* stream = output.stream;
    const bool replacing = !output.replaced.empty();
    int error = replacing && complete ? platform::flushToDisk(stream) : 0;
    errno = 0;
    if (std::fflush(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (std::ferror(stream) && error == 0) error = EIO;
    errno = 0;
    if (std::fclose(stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (replacing) {
        if (error == 0 && complete) error = platform::replaceFile(output.temporary, output.replaced);
        // Unless it has just taken the old file's place, the new content goes.
        if (error != 0 || !complete) std::remove(output.temporary.c_str());
        platform::removeIfEndedEarly("");
    }
    output = OutputFile{};
    return error;
}

}  // namespace rostrix
