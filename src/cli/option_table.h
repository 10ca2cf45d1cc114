// The options of the command line, each spelling once: what it is and what
// it takes after it. Both the parser and the look that main takes before it
// (for -u and --json, which decide how the arguments and the messages are
// read and written) read the command line through this table.
#pragma once

namespace rostrix {

enum class Option {
    Version,        // -v, --version
    Usage,          // -h, -?
    Help,           // --help
    Verbose,        // -V
    MessagesToOut,  // -e
    Utf8,           // -u, --utf8
    Json,           // --json
    AutoName4,      // -a, -a4
    AutoName3,      // -a3
    AutoName2,      // -a2
    Output,         // -o
    List,           // -l
    ListUnits,      // -k
    Check,          // -c, --check
    TeamScript,     // -m
    VekScript,      // -b
    RepairColumns,  // -rv
    RepairRows,     // -rh
};

// What an option takes after it.
enum class Takes {
    Nothing,
    NextArgument,  // the next argument, whatever it looks like, when there is one (-o, -m, -b)
    Rest,          // every later argument is a save file: the options end (-l, -k, -c)
    Ends,          // the run ends here (-v, -h, --help)
};

struct OptionForm {
    const char* spelling;
    Option option;
    Takes takes;
};

// The option spelled `argument` (exactly, case and all), or null.
const OptionForm* findOption(const char* argument);

// Whether `option` stands among the options of argv[1..argc-1], read as the
// parser reads them: an argument that an option takes, and everything after
// -l, -k or -c, is a path whatever it looks like.
bool asksFor(int argc, char** argv, Option option);

}  // namespace rostrix
