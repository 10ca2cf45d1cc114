/*
 * Finds -u or --utf8 before option parsing, skipping each value that -o, -m and -b take.
 */
#include "cli/utf8_request.h"

#include <cstring>

namespace rostrix {

namespace {

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

}  // namespace

bool asksForUtf8Text(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (is(argument, "-u") || is(argument, "--utf8")) return true;
        // Example: in "rostrix -o -u -l a.sqd", the -u is the output's name and is skipped; then
        // -l ends the scan with false.
        if (is(argument, "-o") || is(argument, "-m") || is(argument, "-b")) {
            ++i;  // a path, or "-"
        } else if (is(argument, "-l") || is(argument, "-k") || is(argument, "-c") || is(argument, "--check")) {
            return false;  // only save files follow
        }
    }
    return false;
}

}  // namespace rostrix
