#include "support/messages.h"

#include <cstdarg>

#include "support/write_errors.h"

namespace rostrix {

std::FILE* msgStream = stderr;
int verbose = 0;

void message(const char* text) { noteWrite(msgStream, std::fputs(text, msgStream) >= 0); }

void messagef(const char* format, ...) {
    va_list args;
    va_start(args, format);
    noteWrite(msgStream, std::vfprintf(msgStream, format, args) >= 0);
    va_end(args);
}

void progress(const char* text) {
    if (verbose) noteWrite(msgStream, std::fputs(text, msgStream) >= 0);
}

void progressf(const char* format, ...) {
    if (!verbose) return;
    va_list args;
    va_start(args, format);
    noteWrite(msgStream, std::vfprintf(msgStream, format, args) >= 0);
    va_end(args);
}

}  // namespace rostrix
