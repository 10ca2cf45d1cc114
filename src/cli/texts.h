// The tool's fixed texts, all written to standard output.
#pragma once

#include <cstdio>

namespace rostrix {

// "Torvanel TEAM converter Version VERSION", no newline: the first line of the
// version text and of the -V start.
extern const char kVersionBanner[];
// The version alone ("1.7").
extern const char kVersion[];

// The 14 usage lines (no arguments, -h, -?).
void printUsage(std::FILE* out);
// The full help (--help): every task and option, one line each, the exit
// statuses and two examples.
void printHelp(std::FILE* out);
// The three version lines (-v).
void printVersion(std::FILE* out);
// What follows the usage when rostrix.exe was double-clicked: that it is a
// command-line tool, that the page beside it shows the saves, and to press
// Enter.
void printConsoleNote(std::FILE* out);

}  // namespace rostrix
